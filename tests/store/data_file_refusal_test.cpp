// SPDX-License-Identifier: GPL-3.0-or-later
// The one guard of loco1.txt and freq.txt against the outputs a user names
// (a trace, the check's profile and picture), whichever way the path is spelt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/data_files.h"
#include "system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing_support::TempFolder;
using testing_support::WorkingDirectory;

constexpr store::OutputName kTrace{"la trace", "trace.vcd"};
constexpr const char* kAddressThree = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n";

struct Spelling {
  const char* name;
  const char* path;  // $FOLDER stands for the working directory
  const char* file;  // the data file it names, or nullptr
  bool addressFileThere = true;
};

void PrintTo(const Spelling& test, std::ostream* out) { *out << test.name; }

// The working directory with both data files, a sub-folder, a link to the
// folder itself, a link and a hard link to the files, a link to a file
// that is not there yet, and a trace of its own.
void Furnish(const TempFolder& folder, bool addressFileThere) {
  folder.Write("freq.txt", "2300\r\n");
  if (addressFileThere) folder.Write("loco1.txt", kAddressThree);
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_directory_symlink(folder.path(), folder / "same");
  std::filesystem::create_symlink("loco1.txt", folder / "link.vcd");
  std::filesystem::create_symlink("link.vcd", folder / "link-of-link.vcd");
  std::filesystem::create_hard_link(folder / "freq.txt", folder / "hard.vcd");
  folder.Write("trace.vcd", "an older trace");
}

std::filesystem::path Spelt(const TempFolder& folder, std::string path) {
  if (path.starts_with("$FOLDER")) path.replace(0, 7, folder.path().string());
  return path;
}

class DataFileAsOutput : public ::testing::TestWithParam<Spelling> {};

TEST_P(DataFileAsOutput, IsRefusedHoweverItIsSpeltAndNothingIsWritten) {
  TempFolder folder;
  Furnish(folder, GetParam().addressFileThere);
  const WorkingDirectory here(folder.path());
  const std::filesystem::path path = Spelt(folder, GetParam().path);
  if (GetParam().file == nullptr) {
    EXPECT_NO_THROW(store::RefuseDataFile(path, kTrace));
  } else {
    EXPECT_THAT([&] { store::RefuseDataFile(path, kTrace); },
                testing::ThrowsMessage<sys::InputError>(
                    AllOf(HasSubstr("la trace ne peut pas être écrite dans « " +
                                    std::string(GetParam().file) + " »"),
                          HasSubstr("Choisissez un autre nom, par exemple « trace.vcd »"))));
  }
  EXPECT_EQ(folder.Read("freq.txt"), "2300\r\n");
  if (GetParam().addressFileThere) {
    EXPECT_EQ(folder.Read("loco1.txt"), kAddressThree);
  } else {
    EXPECT_FALSE(std::filesystem::exists(folder / "loco1.txt")) << "created by the check";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DataFileAsOutput,
    ::testing::Values(Spelling{"bare name", "loco1.txt", "loco1.txt"},
                      Spelling{"the other file", "freq.txt", "freq.txt"},
                      Spelling{"dot", "./freq.txt", "freq.txt"},
                      Spelling{"doubled slashes", ".//sub//..//loco1.txt", "loco1.txt"},
                      Spelling{"through a sub-folder", "sub/../././freq.txt", "freq.txt"},
                      Spelling{"whole path", "$FOLDER/loco1.txt", "loco1.txt"},
                      Spelling{"through a link to the folder", "same/freq.txt", "freq.txt"},
                      Spelling{"link to the file", "link.vcd", "loco1.txt"},
                      Spelling{"link to a link", "link-of-link.vcd", "loco1.txt"},
                      Spelling{"hard link, same inode", "hard.vcd", "freq.txt"},
                      Spelling{"not there yet", "./loco1.txt", "loco1.txt", false},
                      Spelling{"link to a file not there yet", "link.vcd", "loco1.txt", false},
                      Spelling{"not there yet, through a sub-folder", "sub/../loco1.txt",
                               "loco1.txt", false},
                      Spelling{"another file", "trace.vcd", nullptr},
                      Spelling{"a name that begins alike", "freq.txt.vcd", nullptr},
                      Spelling{"the same name in another folder", "sub/loco1.txt", nullptr},
                      Spelling{"a folder's name", "sub", nullptr}));

TEST(DataFileAsOutput, NamesTheOutputAndWhatTheFileKeeps) {
  TempFolder folder;
  const store::DataFolder data(folder.path());
  EXPECT_THAT(
      [&] {
        store::RefuseDataFile(folder / "freq.txt", {"l'image", "mesure.png"}, data);
      },
      testing::ThrowsMessage<sys::InputError>(
          HasSubstr("l'image ne peut pas être écrite dans « freq.txt » : ce fichier garde "
                    "le compte q1 trouvé par l'étalonnage, que l'image effacerait. "
                    "Choisissez un autre nom, par exemple « mesure.png ».")));
  EXPECT_THAT(
      [&] {
        store::RefuseDataFile(folder / "loco1.txt", {"la mesure", "mesure.csv"}, data);
      },
      testing::ThrowsMessage<sys::InputError>(HasSubstr("ce fichier garde l'adresse de la loco")));
  EXPECT_NO_THROW(store::RefuseDataFile("loco1.txt", {"la mesure", "mesure.csv"}, data))
      << "the working directory's loco1.txt is not the folder's";
}

}  // namespace
