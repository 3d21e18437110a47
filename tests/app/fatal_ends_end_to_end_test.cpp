// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "tests/app/end_to_end_fixture.h"
#include "track/decode/decode.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

// How long the program may take to end once it has lost its way.
constexpr auto kEndsWithin = 2s;

struct CrashCase {
  int signal;
  Busy busy;
  std::chrono::milliseconds after;  // from the click that started the operation
};

void PrintTo(const CrashCase& test, std::ostream* out) {
  *out << strsignal(test.signal) << " in " << NameOf(test.busy) << " after " << test.after.count()
       << " ms";
}

// A run that the program did not end itself.
class EndedFromOutside : public EndToEndTest {
 protected:
  // The trace: the line at 0 at its end, and before that what the operation
  // had begun to send, readable.
  void ExpectTrackCutAndTraceReadable(Busy busy) const {
    EXPECT_EQ(ReadTrack().lastLevels, "00") << "the track was left powered";
    std::vector<track::decode::TrackEvent> events;
    EXPECT_NO_THROW(events = track::decode::DecodeEventsOfFile(program->trace()));
    switch (busy) {
      case Busy::kCalibration:
        EXPECT_GT(SquareWaveCycles(folder.Read("trace.vcd")), 0) << "the square wave had begun";
        break;
      case Busy::kIdle: EXPECT_TRUE(events.empty()) << "nothing was sent"; break;
      default: EXPECT_FALSE(events.empty()) << "the operation had begun to send";
    }
  }
};

class CrashEndToEnd : public EndedFromOutside, public ::testing::WithParamInterface<CrashCase> {
 protected:
  // A core of the program would land in the test's folder.
  void SetUp() override {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    EndedFromOutside::SetUp();
  }
};

TEST_P(CrashEndToEnd, CutsTheTrackThenDiesOfTheSameSignal) {
  const auto [signalNumber, busy, after] = GetParam();
  Start(*program, busy);
  std::this_thread::sleep_for(after);
  program->Send(signalNumber);
  const auto status = program->WaitAtMost(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndsWithin.count()
                                  << " s after the signal";
  ASSERT_TRUE(WIFSIGNALED(*status))
      << "ended with status " << WEXITSTATUS(*status) << ": " << program->errorOutput();
  EXPECT_EQ(WTERMSIG(*status), signalNumber);
  ExpectTrackCutAndTraceReadable(busy);
  EXPECT_NE(program->errorOutput().find("le circuit est coupé"), std::string::npos)
      << program->errorOutput();
}

INSTANTIATE_TEST_SUITE_P(TrapsAndMoments, CrashEndToEnd,
                         ::testing::Values(CrashCase{SIGSEGV, Busy::kOperationMode, 700ms},
                                           CrashCase{SIGABRT, Busy::kOperationMode, 1100ms},
                                           CrashCase{SIGSEGV, Busy::kProgramming, 1500ms},
                                           CrashCase{SIGABRT, Busy::kProgramming, 900ms}));

struct LossCase {
  Busy busy;
  std::chrono::milliseconds after;
};

void PrintTo(const LossCase& test, std::ostream* out) {
  *out << "X server killed in " << NameOf(test.busy) << " after " << test.after.count() << " ms";
}

class XServerLossEndToEnd : public EndedFromOutside,
                            public ::testing::WithParamInterface<LossCase> {};

TEST_P(XServerLossEndToEnd, CutsTheTrackSaysSoInFrenchAndExitsNonZero) {
  const auto [busy, after] = GetParam();
  Start(*program, busy);
  std::this_thread::sleep_for(after);
  server->Kill();
  const auto status = program->WaitAtMost(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndsWithin.count()
                                  << " s after the X server died";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by " << strsignal(WTERMSIG(*status)) << ": "
                                  << program->errorOutput();
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGHUP)
      << "the loss of the display ends the program as a hang-up";
  ExpectTrackCutAndTraceReadable(busy);
  EXPECT_NE(program->errorOutput().find("la connexion au serveur X est perdue"), std::string::npos)
      << program->errorOutput();
}

INSTANTIATE_TEST_SUITE_P(Operations, XServerLossEndToEnd,
                         ::testing::Values(LossCase{Busy::kOperationMode, 800ms},
                                           LossCase{Busy::kProgramming, 1200ms},
                                           LossCase{Busy::kCalibration, 900ms},
                                           // Qt notices too, and ends the program its own way.
                                           LossCase{Busy::kIdle, 300ms}));

}  // namespace
}  // namespace app_testing
