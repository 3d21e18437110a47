// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/data_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing_support::TempFolder;

constexpr const char* kAddressFive = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";

bool OwnerMayWrite(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

// A call that throws a FileError whose message holds all of `parts`.
template <typename... Parts>
auto FailsSaying(const Parts&... parts) {
  return testing::ThrowsMessage<sys::FileError>(AllOf(HasSubstr(parts)...));
}

TEST(AddressFile, IsEightCellsOneALineWithCrLf) {
  TempFolder folder;
  store::DataFolder(folder.path()).WriteAddressCells({0, 0, 0, 0, 0, 1, 0, 1});
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFive);
  EXPECT_EQ(folder.Read("loco1.txt").size(), 24u);
}

TEST(AddressFile, WritesNegativeAndLargeCellsAsTheyAre) {
  EXPECT_EQ(store::AddressFileText({0, 0, 0, 0, -1, -2, 4, 16}),
            "0\r\n0\r\n0\r\n0\r\n-1\r\n-2\r\n4\r\n16\r\n");
}

TEST(DelayCountFile, IsOneLineWithCrLf) {
  TempFolder folder;
  store::DataFolder(folder.path()).WriteDelayCount(-499);
  EXPECT_EQ(folder.Read("freq.txt"), "-499\r\n");
}

struct ReadCase {
  const char* name;
  std::string bytes;
  dcc::BitCells cells;
};

void PrintTo(const ReadCase& test, std::ostream* out) { *out << test.name; }

class ReadsAddressFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsAddressFile, TakesTheFirstEightLines) {
  TempFolder folder;
  folder.Write("loco1.txt", GetParam().bytes);
  EXPECT_EQ(store::DataFolder(folder.path()).ReadAddressCells(), GetParam().cells);
  EXPECT_EQ(folder.Read("loco1.txt"), GetParam().bytes) << "a read never changes a file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadsAddressFile,
    ::testing::Values(ReadCase{"CrLf", kAddressFive, {0, 0, 0, 0, 0, 1, 0, 1}},
                      ReadCase{"LfOnly", "0\n0\n0\n0\n0\n1\n0\n1\n", {0, 0, 0, 0, 0, 1, 0, 1}},
                      ReadCase{"NoLastLineEnd", "0\n0\n0\n0\n1\n1\n1\n1", {0, 0, 0, 0, 1, 1, 1, 1}},
                      ReadCase{"ByteOrderMark",
                               "\xEF\xBB\xBF"
                               "1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n",
                               {1, 0, 0, 0, 0, 0, 1, 1}},
                      ReadCase{"BlanksAndTabs",
                               " 0\r\n0 \r\n\t0\r\n0\r\n 2 \r\n4\r\n8\r\n16\t\r\n",
                               {0, 0, 0, 0, 2, 4, 8, 16}},
                      ReadCase{"LinesAfterTheEighthIgnored",
                               std::string(kAddressFive) + "junk\r\n\r\nmore",
                               {0, 0, 0, 0, 0, 1, 0, 1}}),
    [](const auto& test) { return test.param.name; });

struct RefusalCase {
  const char* name;
  std::string bytes;
  const char* says;
};

void PrintTo(const RefusalCase& test, std::ostream* out) { *out << test.name; }

class RefusesAddressFile : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusesAddressFile, WithAMessageNamingTheFile) {
  TempFolder folder;
  folder.Write("loco1.txt", GetParam().bytes);
  EXPECT_THAT([&] { store::DataFolder(folder.path()).ReadAddressCells(); },
              FailsSaying("loco1.txt", GetParam().says));
  EXPECT_EQ(folder.Read("loco1.txt"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusesAddressFile,
    ::testing::Values(
        RefusalCase{"Empty", "", "trop court"},
        RefusalCase{"Short", "0\r\n0\r\n0\r\n", "il en faut 8"},
        RefusalCase{"Letters", "0\r\n0\r\n0\r\nx\r\n0\r\n1\r\n0\r\n1\r\n",
                    "ligne 4 (« x ») n'est pas un nombre"},
        RefusalCase{"EmptyLine", "0\r\n0\r\n\r\n0\r\n0\r\n1\r\n0\r\n1\r\n", "ligne 3"},
        RefusalCase{"PastSixteenBits", "0\r\n0\r\n0\r\n0\r\n40000\r\n1\r\n0\r\n1\r\n",
                    "hors des limites (-32\u202f768 à 32\u202f767)"},
        RefusalCase{"Binary", std::string("\x00\x01\xff\r\n\x7f\n\n\n\n\n\n\n", 13), "ligne 1"},
        RefusalCase{"VeryLongLine", std::string(100000, '1'), "trop longue"}),
    [](const auto& test) { return test.param.name; });

TEST(ReadAddressCells, SaysWhenTheFileIsMissingOrAFolder) {
  TempFolder folder;
  const store::DataFolder files(folder.path());
  EXPECT_THAT([&] { files.ReadAddressCells(); }, FailsSaying("introuvable"));
  std::filesystem::create_directory(folder / "loco1.txt");
  EXPECT_THAT([&] { files.ReadAddressCells(); }, FailsSaying("dossier"));
}

TEST(WriteAddressCells, RefusesAReadOnlyFileAndLeavesIt) {
  TempFolder folder;
  folder.Write("loco1.txt", kAddressFive);
  ::chmod((folder / "loco1.txt").c_str(), 0444);
  const store::DataFolder files(folder.path());
  EXPECT_THAT([&] { files.WriteAddressCells({}); }, FailsSaying("lecture seule"));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFive);
}

TEST(WriteAddressCells, ReplacesTheFileAndLeavesNothingBeside) {
  TempFolder folder;
  folder.Write("loco1.txt", "old junk that is longer than the new text, by far\r\n");
  store::DataFolder(folder.path()).WriteAddressCells({0, 0, 0, 0, 0, 1, 0, 1});
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFive);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WriteAddressCells, WritesThroughALinkAndKeepsIt) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "elsewhere");
  folder.Write("elsewhere/real.txt", "");
  std::filesystem::create_symlink(folder / "elsewhere" / "real.txt", folder / "loco1.txt");
  store::DataFolder(folder.path()).WriteAddressCells({0, 0, 0, 0, 0, 1, 0, 1});
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "loco1.txt"));
  EXPECT_EQ(folder.Read("elsewhere/real.txt"), kAddressFive);
}

TEST(WriteAddressCells, AFolderInTheWayIsRefused) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "loco1.txt");
  EXPECT_THAT([&] { store::DataFolder(folder.path()).WriteAddressCells({}); },
              FailsSaying("dossier"));
}

TEST(MakeAddressFileWritable, GivesWritePermissionBackSoTheEntryCanStoreAgain) {
  TempFolder folder;
  folder.Write("loco1.txt", kAddressFive);
  ::chmod((folder / "loco1.txt").c_str(), 0444);
  const store::DataFolder files(folder.path());
  files.MakeAddressFileWritable();
  EXPECT_TRUE(OwnerMayWrite(folder / "loco1.txt"));
  files.WriteAddressCells({0, 0, 0, 0, 1, 1, 1, 1});
  EXPECT_EQ(files.ReadAddressCells(), (dcc::BitCells{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST(MakeAddressFileWritable, FailsWhenTheFileIsMissing) {
  TempFolder folder;
  EXPECT_THAT([&] { store::DataFolder(folder.path()).MakeAddressFileWritable(); },
              FailsSaying("introuvable"));
}

TEST(DelayCountFile, ReadsTheFirstLineOnlyWithItsFraction) {
  TempFolder folder;
  folder.Write("freq.txt", "10.5\r\n9999\r\n");
  EXPECT_EQ(store::DataFolder(folder.path()).ReadDelayCount(), 10.5);
}

TEST(DelayCountFile, RefusesEmptyAndNonNumericFiles) {
  TempFolder folder;
  const store::DataFolder files(folder.path());
  folder.Write("freq.txt", "");
  EXPECT_THAT([&] { files.ReadDelayCount(); }, FailsSaying("trop court"));
  folder.Write("freq.txt", "vite\r\n");
  EXPECT_THAT([&] { files.ReadDelayCount(); }, FailsSaying("n'est pas un nombre"));
}

TEST(WriteDelayCount, OverwritesAReadOnlyFileAndCreatesAMissingOne) {
  TempFolder folder;
  const store::DataFolder files(folder.path());
  files.WriteDelayCount(261);
  EXPECT_EQ(folder.Read("freq.txt"), "261\r\n");
  ::chmod((folder / "freq.txt").c_str(), 0444);
  files.WriteDelayCount(2300);
  EXPECT_EQ(folder.Read("freq.txt"), "2300\r\n");
  EXPECT_TRUE(OwnerMayWrite(folder / "freq.txt"));
}

TEST(DataFolder, ByDefaultUsesTheBareNamesInTheWorkingDirectory) {
  TempFolder folder;
  testing_support::WorkingDirectory here(folder.path());
  store::DataFolder().WriteAddressCells({0, 0, 0, 0, 0, 1, 0, 1});
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFive);
}

TEST(DataFileAt, KnowsTheTwoFilesOfItsFolderAndNoOther) {
  TempFolder folder;
  TempFolder elsewhere;
  folder.Write("freq.txt", "2300\r\n");
  const store::DataFolder data(folder.path());
  EXPECT_STREQ(store::DataFileAt(data, folder / "freq.txt"), "freq.txt");
  EXPECT_STREQ(store::DataFileAt(data, folder / "loco1.txt"), "loco1.txt") << "not there yet";
  EXPECT_EQ(store::DataFileAt(data, elsewhere / "freq.txt"), nullptr);
  EXPECT_EQ(store::DataFileAt(data, folder / "freq.txt.vcd"), nullptr);
  EXPECT_EQ(store::DataFileAt(data, folder / "trace.vcd"), nullptr);
}

}  // namespace
