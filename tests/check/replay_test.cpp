// SPDX-License-Identifier: GPL-3.0-or-later
// The learner and the planner on real machines: stalls recorded by a
// spinning thread, played again on a model clock under the real
// clock-timed signal. The tests that need the shared recordings skip
// themselves when they are not there (tests/support/recorded_machines.h).

#include "check/replay/replay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/recorded_machines.h"
#include "tests/support/tick_profile.h"
#include "track/machine/stall_learner.h"

namespace {

using testing::AllOf;
using testing::Contains;
using testing::Field;
using testing::Ge;
using testing::Le;
using testing_support::kMs;
using testing_support::kUs;
using testing_support::SharedProfile;
using track::StallSource;

// The sources of a profile's first three seconds, fed to the learner as a
// spinning signal would see them.
std::vector<StallSource> SourcesOf(const track::StallProfile& profile) {
  track::StallLearner learner;
  learner.Restart(0);
  constexpr std::int64_t kLearnt = 3'000 * kMs;
  for (const auto& stall : profile.stalls) {
    if (stall.start > kLearnt) break;
    if (stall.length > track::StallLearner::kGapAtLeast) learner.Note(stall.start, stall.length);
  }
  learner.Forecast(kLearnt);
  return learner.Sources();
}

auto Source(std::int64_t period, std::int64_t phaseUs) {
  return AllOf(
      Field(&StallSource::period, period),
      Field(&StallSource::phase, AllOf(Ge((phaseUs - 15) * kUs), Le((phaseUs + 15) * kUs))),
      Field(&StallSource::longLength, AllOf(Ge(20 * kUs), Le(100 * kUs))));
}

struct MachineCase {
  const char* file;
  std::int64_t tickPhaseUs;   // mod 4 ms
  std::int64_t firstPhaseUs;  // mod 10 ms, read from the recording
  std::int64_t secondPhaseUs;
};

void PrintTo(const MachineCase& machine, std::ostream* out) { *out << machine.file; }

class RecordedMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(RecordedMachine, TheLearnerFindsTheTickAndBothTenMillisecondSources) {
  REQUIRE_PROFILE(profile, GetParam().file);
  const auto sources = SourcesOf(*profile);
  EXPECT_THAT(sources, Contains(Source(4 * kMs, GetParam().tickPhaseUs)));
  EXPECT_THAT(sources, Contains(Source(10 * kMs, GetParam().firstPhaseUs)));
  EXPECT_THAT(sources, Contains(Source(10 * kMs, GetParam().secondPhaseUs)));
  EXPECT_EQ(sources.size(), 3u);
}

// Five seconds of the profile: write packets, the hardest, and operation
// packets, as a decoder judges them.
TEST_P(RecordedMachine, PlanningRaisesTheShareADecoderReceives) {
  REQUIRE_PROFILE(profile, GetParam().file);
  constexpr std::int64_t kLength = 5'000 * kMs;
  for (const auto packets :
       {replay::ReplayedPackets::kWrite, replay::ReplayedPackets::kOperation}) {
    const auto plain = replay::Replay(*profile, kLength, packets, false);
    const auto planned = replay::Replay(*profile, kLength, packets, true);
    EXPECT_GT(planned.share(), 0.88);
    EXPECT_GT(planned.share(), plain.share() + 0.25);
    // The signal's own judgment follows the decoder's: every bad packet
    // reported, and a few more, since it judges from the clock readings
    // around each write, which leave a µs of doubt on each edge.
    EXPECT_GE(planned.line.reportedSpoilt, planned.sent - planned.line.received);
    EXPECT_LE(planned.line.reportedSpoilt, planned.sent - planned.line.received + planned.sent / 10)
        << planned.sent << " sent, " << planned.line.received << " received";
  }
}

// A real-time run rests a millisecond every 11 to 15 ms in zero halves it
// stretches: the replay takes the same rests, so it lasts as long as the
// run on the machine would, and the planning still dodges the stalls
// around them.
TEST_P(RecordedMachine, AReplayedRealtimeRunRestsAsTheMachinesDoes) {
  REQUIRE_PROFILE(profile, GetParam().file);
  constexpr std::int64_t kLength = 3'000 * kMs;
  const track::RealtimeBreaks breaks{std::chrono::milliseconds(1), std::chrono::milliseconds(15)};
  const auto plain = replay::Replay(*profile, kLength, replay::ReplayedPackets::kWrite, true);
  const auto rested =
      replay::Replay(*profile, kLength, replay::ReplayedPackets::kWrite, true, breaks);
  const double perPacket = static_cast<double>(rested.line.length) / rested.sent /
                           (static_cast<double>(plain.line.length) / plain.sent);
  EXPECT_GT(perPacket, 1.04);
  EXPECT_LT(perPacket, 1.25);
  EXPECT_GT(rested.share(), 0.88);
}

// Phases from the recordings themselves, folded mod 4 and 10 ms.
INSTANTIATE_TEST_SUITE_P(Shared, RecordedMachine,
                         ::testing::Values(MachineCase{"idle-hz250.csv", 3'549, 5'437, 8'380},
                                           MachineCase{"load-hz250.csv", 2'707, 1'377, 8'634}),
                         [](const auto& test) {
                           return std::string(test.param.file).substr(0, 4);
                         });

TEST(ReplayTime, PlaysTheRecordingAgainFromItsStartWhenItEnds) {
  const std::vector<track::Stall> stalls{{1'000, 500}, {5'000, 100}};
  replay::ReplayTime time(stalls, 10'000);
  time.Advance(2'000);
  EXPECT_EQ(time.now(), 2'500);
  time.Advance(10'000);  // past 5,000 and the second playing's 11,000
  EXPECT_EQ(time.now(), 12'500 + 100 + 500);
  replay::ReplayTime once(stalls);
  once.Advance(20'000);
  EXPECT_EQ(once.now(), 20'600);
  once.Advance(20'000);
  EXPECT_EQ(once.now(), 40'600);
}

}  // namespace
