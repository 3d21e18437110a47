// SPDX-License-Identifier: GPL-3.0-or-later
// The built program itself, started as the user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quendra with `arguments` (shell words) where no display can be had.
Outcome RunQuendra(const std::string& arguments) {
  testing_support::TempFolder folder;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " +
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
  EXPECT_EQ(help.out.rfind("Usage : quendra", 0), 0u) << help.out;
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
  EXPECT_NE(refused.err.find("run.vcd"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("/nonexistent-folder"), std::string::npos) << refused.err;
}

}  // namespace
