// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "tests/app/end_to_end_fixture.h"
#include "tests/support/sent_packets.h"
#include "track/decode/decode.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

struct StopCase {
  int signal;
  Busy busy;
  std::chrono::milliseconds after;  // from the click that started the operation
};

void PrintTo(const StopCase& test, std::ostream* out) {
  *out << strsignal(test.signal) << " in " << NameOf(test.busy) << " after " << test.after.count()
       << " ms";
}

class StopTrapEndToEnd : public EndToEndTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTrapEndToEnd, CutsTheTrackAndLeavesATraceTheDecoderReads) {
  const auto [signalNumber, busy, after] = GetParam();
  Start(*program, busy);
  std::this_thread::sleep_for(after);
  const int status = program->StopWith(signalNumber);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping: "
                                 << program->errorOutput();
  EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);

  EXPECT_EQ(ReadTrack().lastLevels, "00");
  std::vector<track::decode::TrackEvent> events;
  EXPECT_NO_THROW(events = track::decode::DecodeEventsOfFile(program->trace()));
  if (busy == Busy::kCalibration) {
    EXPECT_GT(SquareWaveCycles(folder.Read("trace.vcd")), 0) << "the square wave had begun";
  } else {
    EXPECT_FALSE(events.empty()) << "the operation had begun to send";
  }
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile(3)) << "no file half written";
}

INSTANTIATE_TEST_SUITE_P(TrapsAndMoments, StopTrapEndToEnd,
                         ::testing::Values(StopCase{SIGINT, Busy::kOperationMode, 400ms},
                                           StopCase{SIGTERM, Busy::kOperationMode, 900ms},
                                           StopCase{SIGHUP, Busy::kOperationMode, 1300ms},
                                           StopCase{SIGQUIT, Busy::kOperationMode, 700ms},
                                           StopCase{SIGINT, Busy::kProgramming, 1500ms},
                                           StopCase{SIGTERM, Busy::kProgramming, 600ms},
                                           StopCase{SIGHUP, Busy::kProgramming, 2500ms},
                                           StopCase{SIGQUIT, Busy::kProgramming, 1000ms},
                                           StopCase{SIGINT, Busy::kCalibration, 800ms},
                                           StopCase{SIGTERM, Busy::kCalibration, 1700ms},
                                           StopCase{SIGHUP, Busy::kCalibration, 400ms},
                                           StopCase{SIGQUIT, Busy::kCalibration, 1200ms},
                                           // Those that would end it unhandled.
                                           StopCase{SIGUSR1, Busy::kOperationMode, 600ms},
                                           StopCase{SIGXCPU, Busy::kOperationMode, 1100ms},
                                           StopCase{SIGPIPE, Busy::kProgramming, 1200ms},
                                           StopCase{SIGALRM, Busy::kCalibration, 900ms}));

}  // namespace
}  // namespace app_testing
