// SPDX-License-Identifier: GPL-3.0-or-later
// The program on the virtual serial adapter, ended from outside while an
// operation powers the track: the stop signals, the crashes and the exit of
// a lost display cut it, and the trace of what the bytes made on the wire
// ends with the power off.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "tests/app/end_to_end_fixture.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kEndsWithin = 2s;

struct SerialEndCase {
  int signal;
  Busy busy;
  std::chrono::milliseconds after;  // from the click that started the operation
  bool stops;                       // a stop (exit 128 + n), or a crash (dies of it)
};

void PrintTo(const SerialEndCase& test, std::ostream* out) {
  *out << strsignal(test.signal) << " in " << NameOf(test.busy) << " after " << test.after.count()
       << " ms";
}

class SerialEndToEnd : public EndToEndTest, public ::testing::WithParamInterface<SerialEndCase> {
 protected:
  // A core of the program would land in the test's folder.
  void SetUp() override {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    EndToEndTest::SetUp();
  }
  std::vector<std::string> ProgramOptions() const override { return {"--virtual-serial"}; }
};

TEST_P(SerialEndToEnd, CutsTheTrackOfTheSerialLine) {
  const auto [signalNumber, busy, after, stops] = GetParam();
  Start(*program, busy);
  std::this_thread::sleep_for(after);
  program->Send(signalNumber);
  const auto status = program->WaitAtMost(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndsWithin.count()
                                  << " s after the signal";
  if (stops) {
    ASSERT_TRUE(WIFEXITED(*status))
        << "killed by the signal instead of stopping: " << program->errorOutput();
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signalNumber);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*status))
        << "ended with status " << WEXITSTATUS(*status) << ": " << program->errorOutput();
    EXPECT_EQ(WTERMSIG(*status), signalNumber);
    EXPECT_NE(program->errorOutput().find("le circuit est coupé"), std::string::npos)
        << program->errorOutput();
  }
  EXPECT_NE(folder.Read("trace.vcd").find("Ligne série"), std::string::npos)
      << "not the trace of a serial line";
  const auto track = ReadTrack();
  EXPECT_EQ(track.lastLevels, "00") << "the track was left powered";
  EXPECT_FALSE(track.packets.empty()) << "the operation had begun to send on a powered track";
}

INSTANTIATE_TEST_SUITE_P(
    TrapsAndMoments, SerialEndToEnd,
    ::testing::Values(SerialEndCase{SIGINT, Busy::kOperationMode, 700ms, true},
                      SerialEndCase{SIGTERM, Busy::kProgramming, 1200ms, true},
                      SerialEndCase{SIGHUP, Busy::kOperationMode, 900ms, true},
                      SerialEndCase{SIGQUIT, Busy::kProgramming, 600ms, true},
                      SerialEndCase{SIGUSR1, Busy::kOperationMode, 800ms, true},
                      SerialEndCase{SIGSEGV, Busy::kOperationMode, 1000ms, false},
                      SerialEndCase{SIGABRT, Busy::kProgramming, 1500ms, false}));

class SerialXServerLoss : public EndToEndTest {
 protected:
  std::vector<std::string> ProgramOptions() const override { return {"--virtual-serial"}; }
};

// Xlib ends the program with exit() when its X server goes away: the exit
// hook cuts the serial line's track as a stop does.
TEST_F(SerialXServerLoss, InOperationModeCutsTheTrackAndExitsAsAHangUp) {
  Start(*program, Busy::kOperationMode);
  std::this_thread::sleep_for(800ms);
  server->Kill();
  const auto status = program->WaitAtMost(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running after the X server died";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by " << strsignal(WTERMSIG(*status)) << ": "
                                  << program->errorOutput();
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGHUP);
  const auto track = ReadTrack();
  EXPECT_EQ(track.lastLevels, "00") << "the track was left powered";
  EXPECT_FALSE(track.packets.empty());
}

}  // namespace
}  // namespace app_testing
