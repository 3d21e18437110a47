// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/end_to_end_fixture.h"
#include "tests/support/sent_packets.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

class OperationModeEndToEnd : public EndToEndTest {};

// The displayed step of a speed byte 0 1 D S4 S3 S2 S1 S0 (28-step form,
// the intermediate bit in the fourth cell).
int StepOf(std::uint8_t speed) {
  const int value = (speed >> 4 & 1) + ((speed & 0x0f) << 1);
  return value == 0 ? 0 : value - 3;
}

TEST_F(OperationModeEndToEnd, TheLeftButtonRaisesTheSpeedStepByStepThenOBurstsF0On) {
  program->Click("Command16");
  std::this_thread::sleep_for(300ms);
  program->Xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(2s);
  program->Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(300ms);
  program->Xdotool({"key", "o"});
  std::this_thread::sleep_for(2500ms);
  program->Xdotool({"key", "Escape"});
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(ClosesCleanly());

  const auto track = ReadTrack();
  EXPECT_EQ(track.lastLevels, "00") << "Escape cuts the track";
  int damaged = 0;
  const auto runs = testing_support::RunsOf(track.packets, &damaged);
  ASSERT_FALSE(runs.empty());
  EXPECT_LE(damaged, static_cast<int>(track.packets.size()) / 20)
      << "halves stretched past twice their length by the machine";

  // Speed packets at address 3 with steps rising one by one, one burst of
  // 100 F0-on packets and one for each the layer spoilt, then speed packets
  // at the step reached.
  const std::string functionF0On = "00000011 10010000 10010011";
  int step = -1, bursts = 0, highest = 0;
  for (const auto& run : runs) {
    if (run.text == functionF0On) {
      ++bursts;
      // A packet the layer found spoilt is sent again: 400 packets at most.
      EXPECT_LE(run.count, 400);
      EXPECT_GE(run.count, 100 - 2 * damaged)
          << "a damaged preamble may take a second packet with it";
      continue;
    }
    ASSERT_EQ(run.text.substr(0, 9), "00000011 ") << run.text;
    const auto speed = static_cast<std::uint8_t>(std::stoi(run.text.substr(9, 8), nullptr, 2));
    EXPECT_EQ(speed >> 5, 0b011) << "forward: " << run.text;
    if (bursts == 0) {
      EXPECT_EQ(StepOf(speed), step + 1) << "one step at a time: " << run.text;
      step = StepOf(speed);
      highest = step;
    } else {
      EXPECT_EQ(StepOf(speed), highest) << "the speed stays where the button left it";
    }
  }
  EXPECT_EQ(bursts, 1);
  EXPECT_GE(highest, 2) << "two seconds of the button give a few steps";
  // The queued clicks were dropped: the program did not start another run.
  EXPECT_EQ(track.powerCuts, 1);
}

}  // namespace
}  // namespace app_testing
