// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"

namespace track {

void PrintTo(const Stall& stall, std::ostream* out) { *out << stall.start << ',' << stall.length; }

}  // namespace track

namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Property;
using testing::Throws;
using track::ReadStallProfile;
using track::Stall;
using track::StallProfile;

constexpr std::int64_t kSecond = 1'000'000'000;

// The recordings of the shared folder (QUENDRA_SHARED, by default the one
// beside the project), made by the recorder outside the program.
std::filesystem::path SharedRecording(const std::string& name) {
  const char* variable = std::getenv("QUENDRA_SHARED");
  return std::filesystem::path(variable != nullptr ? variable : QUENDRA_SHARED_DEFAULT) /
         "interruptions" / name;
}

TEST(StallProfile, ReadsTheSharedRecordingsWhole) {
  const auto idle = SharedRecording("idle-hz250.csv");
  const auto load = SharedRecording("load-hz250.csv");
  if (!std::filesystem::exists(idle) || !std::filesystem::exists(load))
    GTEST_SKIP() << "no " << idle.parent_path() << ": set QUENDRA_SHARED to the folder holding "
                 << "interruptions/";
  const StallProfile quiet = ReadStallProfile(idle);
  EXPECT_EQ(quiet.stalls.size(), 11'773u);
  EXPECT_EQ(quiet.duration, 20 * kSecond);
  EXPECT_EQ(quiet.stalls.front(), (Stall{3'548'681, 80'190}));
  EXPECT_EQ(quiet.stalls.back(), (Stall{19'999'548'538, 58'898}));
  const StallProfile loaded = ReadStallProfile(load);
  EXPECT_EQ(loaded.stalls.size(), 12'041u);
  EXPECT_EQ(loaded.duration, 20 * kSecond);
  EXPECT_EQ(loaded.stalls.back(), (Stall{19'998'707'988, 25'619}));
}

// The recordings of this project's own machine, beside the tests, as their
// README describes them: the loaded one keeps the scheduler's preemptions,
// the real-time one has none.
TEST(StallProfile, ReadsTheProjectsOwnRecordings) {
  const std::filesystem::path folder = QUENDRA_TEST_DATA "/interruptions";
  const auto over = [](const StallProfile& profile, std::int64_t length) {
    return std::ranges::count_if(profile.stalls,
                                 [&](const Stall& stall) { return stall.length > length; });
  };
  const StallProfile quiet = ReadStallProfile(folder / "quiet-ordinary.csv");
  const StallProfile loaded = ReadStallProfile(folder / "load-ordinary.csv");
  const StallProfile realtime = ReadStallProfile(folder / "load-realtime.csv");
  EXPECT_EQ(quiet.stalls.size(), 12'780u);
  EXPECT_EQ(loaded.stalls.size(), 10'274u);
  EXPECT_EQ(realtime.stalls.size(), 9'979u);
  for (const StallProfile* profile : {&quiet, &loaded, &realtime})
    EXPECT_EQ(profile->duration, 20 * kSecond);
  EXPECT_EQ(over(quiet, 1'000'000), 0);
  EXPECT_EQ(over(loaded, 4'000'000), 185);
  EXPECT_EQ(over(realtime, 1'000'000), 0);
}

TEST(StallProfile, WritesTheSharedFormatExactly) {
  testing_support::TempFolder folder;
  track::WriteStallProfile(folder / "p.csv",
                           {{{3'548'681, 80'190}, {3'628'871, 9'224}}, 20 * kSecond});
  EXPECT_EQ(folder.Read("p.csv"),
            "# stalls of a thread spinning on the monotonic clock for 20 s: start_ns,length_ns "
            "(jumps over 2 us)\n"
            "start_ns,length_ns\n"
            "3548681,80190\n"
            "3628871,9224\n");
}

TEST(StallProfile, ReadsBackWhatItWrote) {
  testing_support::TempFolder folder;
  for (const std::int64_t duration :
       {std::int64_t{350'000'000}, 20 * kSecond + 1, std::int64_t{0}}) {
    const StallProfile written{
        duration == 0 ? std::vector<Stall>{}
                      : std::vector<Stall>{{0, 2'001}, {2'001, 7}, {9'000, 250'000'000}},
        duration};
    track::WriteStallProfile(folder / "p.csv", written);
    const StallProfile read = ReadStallProfile(folder / "p.csv");
    EXPECT_EQ(read.duration, duration);
    EXPECT_EQ(read.stalls, written.stalls);
  }
  // Written beside, then renamed: nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(StallProfile, WithoutItsLengthLastsUntilItsLastStallEnds) {
  testing_support::TempFolder folder;
  folder.Write("p.csv", "# a profile made by hand\r\nstart_ns,length_ns\r\n100,50\r\n400,20\r\n");
  const StallProfile profile = ReadStallProfile(folder / "p.csv");
  EXPECT_THAT(profile.stalls, ElementsAre(Stall{100, 50}, Stall{400, 20}));
  EXPECT_EQ(profile.duration, 420);
  folder.Write("empty.csv", "start_ns,length_ns\n");
  EXPECT_THAT(ReadStallProfile(folder / "empty.csv").stalls, IsEmpty());
  EXPECT_EQ(ReadStallProfile(folder / "empty.csv").duration, 0);
}

struct Refused {
  std::string content;
  std::string line;  // the line the message names
  std::string why;
};

const std::string kComment =
    "# stalls of a thread spinning on the monotonic clock for 1 s: start_ns,length_ns (jumps over "
    "2 us)\n";
const std::string kHeader = "start_ns,length_ns\n";

class RefusedProfile : public testing::TestWithParam<Refused> {};

TEST_P(RefusedProfile, NamesTheFileAndTheLine) {
  testing_support::TempFolder folder;
  folder.Write("p.csv", GetParam().content);
  const auto file = folder / "p.csv";
  EXPECT_THAT([&] { ReadStallProfile(file); },
              Throws<sys::FileError>(
                  AllOf(Property("file", &sys::FileError::file, file.string()),
                        Property("what", &sys::FileError::what,
                                 AllOf(HasSubstr("« p.csv » (dans " + folder.path().string() + ")"),
                                       HasSubstr(GetParam().line), HasSubstr(GetParam().why))))));
}

const std::string kWithout = kComment + kHeader;
const std::string kNoNumbers = "n'est pas deux nombres entiers";

void PrintTo(const Refused& refused, std::ostream* out) { *out << '"' << refused.content << '"'; }

INSTANTIATE_TEST_SUITE_P(
    StallProfile, RefusedProfile,
    testing::Values(Refused{"", "avant la ligne 1", "l'en-tête « start_ns,length_ns »"},
                    Refused{"# only a comment\n", "avant la ligne 2", "en-tête"},
                    Refused{"100,50\n", "ligne 1 (« 100,50 »)", "n'est pas l'en-tête"},
                    Refused{kWithout + "12,abc\n", "ligne 3 (« 12,abc »)", kNoNumbers},
                    Refused{kWithout + "12\n", "ligne 3", kNoNumbers},
                    Refused{kWithout + "12,3,4\n", "ligne 3", kNoNumbers},
                    Refused{kWithout + " 12,3\n", "ligne 3", kNoNumbers},
                    Refused{kWithout + "12,3 \n", "ligne 3", kNoNumbers},
                    Refused{kWithout + "1.5,3\n", "ligne 3", kNoNumbers},
                    Refused{kWithout + "1,2\n\n5,2\n", "ligne 4 (vide)", kNoNumbers},
                    Refused{kWithout + "99999999999999999999,3\n", "ligne 3", kNoNumbers},
                    Refused{kWithout + "-5,3\n", "ligne 3 (« -5,3 »)", "négatif"},
                    Refused{kWithout + "5,-3\n", "ligne 3", "négatif"},
                    Refused{kWithout + "9223372036854775807,3\n", "ligne 3", "trop loin"},
                    Refused{kWithout + "100,5\n50,5\n", "ligne 4 (« 50,5 »)", "avant la fin"},
                    Refused{kWithout + "100,50\n120,10\n", "ligne 4", "(150 ns)"},
                    Refused{kWithout + "1000000000,5\n", "ligne 3",
                            "après la fin de l'enregistrement (1 s)"}));

TEST(StallProfile, SaysWhyAFileCannotBeRead) {
  testing_support::TempFolder folder;
  EXPECT_THAT([&] { ReadStallProfile(folder / "absent.csv"); },
              Throws<sys::FileError>(
                  Property("what", &sys::FileError::what,
                           AllOf(HasSubstr("Impossible de lire le fichier « absent.csv »"),
                                 HasSubstr("introuvable")))));
  EXPECT_THAT([&] { ReadStallProfile(folder.path()); },
              Throws<sys::FileError>(
                  Property("what", &sys::FileError::what, HasSubstr("c'est un dossier"))));
}

TEST(StallProfile, AWriteThatFailsNamesTheFileAndLeavesNothing) {
  testing_support::TempFolder folder;
  const StallProfile profile{{{10, 5'000}}, kSecond};
  EXPECT_THAT([&] { track::WriteStallProfile(folder / "absent" / "p.csv", profile); },
              Throws<sys::FileError>(AllOf(
                  Property("file", &sys::FileError::file, (folder / "absent" / "p.csv").string()),
                  Property("what", &sys::FileError::what,
                           HasSubstr("Impossible d'écrire le fichier « p.csv »")))));
  // A folder where the file should be: the rename fails after the write.
  std::filesystem::create_directory(folder / "taken");
  EXPECT_THAT(
      [&] { track::WriteStallProfile(folder / "taken", profile); },
      Throws<sys::FileError>(Property("what", &sys::FileError::what, HasSubstr("« taken »"))));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
