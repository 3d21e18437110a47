// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of replay_bench, run as a shell runs it: the usage, a
// word it does not know, a profile it cannot read. It must end by itself
// with a status, never be killed by an exception nobody caught.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;
using testing_support::TempFolder;

struct Outcome {
  bool exited = false;
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunReplayBench(const std::string& arguments) {
  const TempFolder folder;
  const std::string command = std::string(QUENDRA_REPLAY_BENCH) + " " + arguments + " >" +
                              (folder / "out").string() + " 2>" + (folder / "err").string();
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("out"),
          folder.Read("err")};
}

TEST(ReplayBench, HelpPrintsTheUsageAndSucceeds) {
  for (const char* help : {"--help", "-h"}) {
    const Outcome outcome = RunReplayBench(help);
    ASSERT_TRUE(outcome.exited) << help;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, HasSubstr("usage: replay_bench [PROFILE.csv...]\n")) << help;
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(ReplayBench, AnUnknownOptionIsNamedAndRefused) {
  const Outcome outcome = RunReplayBench("--quick");
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "replay_bench: unknown option --quick; try replay_bench --help\n");
  EXPECT_EQ(outcome.out, "") << "nothing replayed";
}

TEST(ReplayBench, AProfileThatCannotBeReadIsSaidAndFails) {
  const TempFolder folder;
  const Outcome outcome = RunReplayBench((folder / "none.csv").string());
  ASSERT_TRUE(outcome.exited) << "ended by a signal: " << outcome.err;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, HasSubstr("replay_bench: "));
  EXPECT_THAT(outcome.err, HasSubstr("none.csv"));
}

}  // namespace
