// SPDX-License-Identifier: GPL-3.0-or-later
// The built program itself, started as the user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quendra with `arguments` (shell words) where no display can be had,
// in `workingDirectory` when one is given.
Outcome RunQuendra(const std::string& arguments,
                   const std::filesystem::path& workingDirectory = {}) {
  testing_support::TempFolder folder;
  const std::string enter =
      workingDirectory.empty() ? std::string() : "cd '" + workingDirectory.string() + "' && ";
  const std::string command = enter + "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " +
                              std::string(QUENDRA_PROGRAM) + " " + arguments + " >" +
                              (folder / "out").string() + " 2>" + (folder / "err").string();
  const int raw = std::system(command.c_str());
  Outcome outcome;
  if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  outcome.out = folder.Read("out");
  outcome.err = folder.Read("err");
  return outcome;
}

TEST(Program, HelpNeedsNoDisplay) {
  const Outcome help = RunQuendra("--help");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Utilisation : quendra", 0), 0u) << help.out;
  EXPECT_TRUE(help.err.empty()) << help.err;
}

TEST(Program, VersionIsTheBuildsAndNeedsNoDisplay) {
  const Outcome version = RunQuendra("--version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("quendra " QUENDRA_PROJECT_VERSION "\n", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos) << version.out;
  EXPECT_TRUE(version.err.empty()) << version.err;
}

TEST(Program, RefusesAMistakenCommandLineWithStatusTwo) {
  const Outcome refused = RunQuendra("--virtual --frobnicate");
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.out.empty());
  EXPECT_NE(refused.err.find("option inconnue « --frobnicate »"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("quendra --help"), std::string::npos) << refused.err;
}

TEST(Program, StopsAtStartWhenTheTraceCannotBeCreated) {
  const Outcome refused = RunQuendra("--virtual --trace /nonexistent-folder/run.vcd");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("quendra : impossible de créer la trace « run.vcd » (dans "
                             "/nonexistent-folder) : dossier /nonexistent-folder introuvable.\n"),
            std::string::npos)
      << refused.err;
}

// An output given one of the data files' names would replace it: the
// calibration or the stored address would be lost. The trace, the check's
// profile and its picture are all refused through the one guard.
struct DataFileOutput {
  const char* name;
  const char* arguments;  // $FOLDER stands for the working directory
  const char* said;
};

void PrintTo(const DataFileOutput& test, std::ostream* out) { *out << test.name; }

class OutputOverDataFile : public ::testing::TestWithParam<DataFileOutput> {};

TEST_P(OutputOverDataFile, IsRefusedAndTheFileKept) {
  testing_support::TempFolder folder;
  folder.Write("freq.txt", "2300\r\n");
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_symlink(folder / "loco1.txt", folder / "link.vcd");
  std::filesystem::create_hard_link(folder / "freq.txt", folder / "hard.csv");
  std::string arguments = GetParam().arguments;
  if (const auto at = arguments.find("$FOLDER"); at != std::string::npos)
    arguments.replace(at, 7, folder.path().string());
  const Outcome refused = RunQuendra(arguments, folder.path());
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find(GetParam().said), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Choisissez un autre nom"), std::string::npos) << refused.err;
  EXPECT_EQ(folder.Read("freq.txt"), "2300\r\n");
  EXPECT_EQ(folder.Read("loco1.txt"), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputOverDataFile,
    ::testing::Values(
        DataFileOutput{"calibration", "--virtual --trace freq.txt", "« freq.txt »"},
        DataFileOutput{"address", "--virtual --trace loco1.txt", "« loco1.txt »"},
        DataFileOutput{"another spelling", "--virtual --trace sub/../././freq.txt", "« freq.txt »"},
        DataFileOutput{"whole path", "--virtual --trace '$FOLDER/loco1.txt'", "« loco1.txt »"},
        DataFileOutput{"link", "--virtual --trace link.vcd", "« loco1.txt »"},
        DataFileOutput{"profile", "--check --profile freq.txt",
                       "la mesure ne peut pas être écrite dans « freq.txt »"},
        DataFileOutput{"profile by a hard link", "--check --profile hard.csv", "« freq.txt »"},
        DataFileOutput{"picture", "--check --picture ./loco1.txt",
                       "l'image ne peut pas être écrite dans « loco1.txt »"},
        DataFileOutput{"picture by a link", "--check --picture link.vcd", "« loco1.txt »"}));

TEST(Program, OverwritesAnOlderTrace) {
  testing_support::TempFolder folder;
  folder.Write("run.vcd", "an older trace");
  folder.Write("freq.txt", "2300\r\n");
  const Outcome started = RunQuendra("--virtual --trace run.vcd", folder.path());
  EXPECT_NE(started.status, 2) << started.err;
  EXPECT_TRUE(folder.Read("run.vcd").starts_with("$timescale 1 ns $end\n"))
      << folder.Read("run.vcd");
}

std::ptrdiff_t Entries(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

// A check that cannot be made as asked stops before it measures anything,
// and writes nothing.
TEST(Program, RefusesABadCheckBeforeMeasuring) {
  const testing_support::TempFolder folder;
  std::filesystem::create_directory(folder / "a folder.png");
  struct Case {
    const char* arguments;
    const char* said;
  };
  for (const Case& test : {
           Case{"--check --seconds 0 --profile p.csv", "de 5 à 600, pas « 0 »"},
           Case{"--check --seconds 601 --profile p.csv", "de 5 à 600, pas « 601 »"},
           Case{"--check --seconds abc --profile p.csv", "pas « abc »"},
           Case{"--check --profile p.csv --picture /nonexistent-folder/p.png", "p.png"},
           Case{"--check --profile p.csv --picture 'a folder.png'", "a folder.png"},
       }) {
    const Outcome refused = RunQuendra(test.arguments, folder.path());
    EXPECT_EQ(refused.status, 2) << test.arguments;
    EXPECT_NE(refused.err.find(test.said), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("mesure de la machine"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_EQ(Entries(folder.path()), 1) << test.arguments;
  }
}

}  // namespace
