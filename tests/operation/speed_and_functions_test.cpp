// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "operation/key_state.h"
#include "tests/operation/driving_fixture.h"

namespace operation_testing {
namespace {

using namespace operation;
using testing_support::Cells;
using testing_support::Describe;
using testing_support::Gap;
using testing_support::Packet;
using testing_support::SignalEvent;
using testing_support::Write;

constexpr long kPassesPerStep = 31;

std::vector<std::string> SpeedLinesFor(const std::vector<int>& steps) {
  std::vector<std::string> lines;
  for (const int step : steps) lines.push_back("vitesse = " + std::to_string(step));
  return lines;
}

// Left held from stop past step 28, then right held back past stop: every
// 31 passes one step, the cells of the scale, and both ends held.
TEST_F(DrivingTest, HeldButtonsRunTheWholeScaleAndStopAtItsEnds) {
  constexpr long kActionsUp = 30;    // 28 steps, then twice more at the top
  constexpr long kActionsDown = 30;  // 28 steps, then twice more at stop
  keys.Hold(kKeyLeftButton);
  AfterSpeedPacket(kActionsUp * kPassesPerStep + 1, [this] {
    keys.Release(kKeyLeftButton);
    keys.Hold(kKeyRightButton);
  });
  EscapeFrom((kActionsUp + kActionsDown) * kPassesPerStep + 1);
  Run();

  std::vector<int> steps{0};
  for (int step = 1; step <= 28; ++step) steps.push_back(step);
  steps.insert(steps.end(), {28, 28});
  for (int step = 27; step >= 0; --step) steps.push_back(step);
  steps.insert(steps.end(), {0, 0});
  EXPECT_EQ(SpeedLines(), SpeedLinesFor(steps));

  const CellRuns runs = SpeedCellRuns();
  ASSERT_EQ(runs.size(), 1u + 28 + 28);
  const std::vector<std::pair<int, std::string>> rows{
      {0, "01100000"},  {1, "01100010"},  {2, "01110010"}, {3, "01100011"},
      {14, "01111000"}, {27, "01101111"}, {28, "01111111"}};
  for (const auto& [step, cells] : rows) {
    EXPECT_EQ(runs[static_cast<std::size_t>(step)].first, cells) << "step " << step;
    EXPECT_EQ(runs[runs.size() - 1 - static_cast<std::size_t>(step)].first, cells)
        << "step " << step << " on the way down";
  }
  EXPECT_EQ(runs[28].second, 3 * kPassesPerStep);  // two actions at the top changed nothing
  EXPECT_EQ(runs[1].second, kPassesPerStep);
  EXPECT_EQ(runs.back().second, 2 * kPassesPerStep + 1);  // and the pass of Escape
  EXPECT_EQ(window.level, 0);
}

TEST_F(DrivingTest, StepChangeLeavesExactlyItsTwoLinesAndTheLevel) {
  keys.Hold(kKeyLeftButton);
  AfterSpeedPacket(3 * kPassesPerStep + 1, [this] { keys.Release(kKeyLeftButton); });
  AfterSpeedPacket(3 * kPassesPerStep + 2, [this] { keys.Hold(kKeyRightButton); });
  AfterSpeedPacket(4 * kPassesPerStep, [this] {
    EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 3", "0 1 1 0 0 0 1 1"}));
    EXPECT_EQ(window.level, 3);
  });
  AfterSpeedPacket(4 * kPassesPerStep + 1, [this] {
    EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 2", "0 1 1 1 0 0 1 0"}));
    EXPECT_EQ(window.level, 2);
    keys.Hold(kKeyEscape);
  });
  Run();
  EXPECT_EQ(SpeedLines(), SpeedLinesFor({0, 1, 2, 3, 2}));
}

struct FunctionKeyCase {
  int key;
  const char* function;
  const char* onCells;
  const char* onCheckCells;  // with address 3
};

void PrintTo(const FunctionKeyCase& test, std::ostream* out) { *out << test.function; }

class HeldFunctionKey : public DrivingTest,
                        public ::testing::WithParamInterface<FunctionKeyCase> {};

TEST_P(HeldFunctionKey, SendsABurstEveryPassAndHoldsOffEscape) {
  const FunctionKeyCase test = GetParam();
  keys.Hold(test.key);
  EscapeFrom(0);
  AfterSpeedPacket(4, [this] { keys.Release(GetParam().key); });
  Run();

  const auto address = Cells("00000011");
  const auto speed = Packet(18, {address, Cells("01100000"), Cells("01100011")});
  const auto on = Packet(18, {address, Cells(test.onCells), Cells(test.onCheckCells)});
  const auto off = Packet(18, {address, Cells("10000000"), Cells("10000011")});
  std::vector<SignalEvent> expected;
  for (const auto* burst : {&on, &off, &on}) {
    expected.push_back(Gap(30));
    expected.push_back(speed);
    expected.insert(expected.end(), 100, *burst);
  }
  expected.push_back(Gap(30));
  expected.push_back(speed);
  expected.push_back(Write(0));
  const auto& events = signal.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(Described({events.begin() + 1, events.end()}), Described(expected));

  const std::string shown = std::string("function ") + test.function;
  EXPECT_EQ(CallsStartingWith(shown),
            (std::vector<std::string>{shown + " ON", shown + " OFF", shown + " ON"}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 0", "fin de la séquence"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldFunctionKey,
                         ::testing::Values(FunctionKeyCase{kKeyO, "F0", "10010000", "10010011"},
                                           FunctionKeyCase{kKeyF1, "F1", "10000001", "10000010"},
                                           FunctionKeyCase{kKeyF2, "F2", "10000010", "10000001"}));

TEST_F(DrivingTest, FunctionPacketsCarryEveryFunctionOn) {
  AfterSpeedPacket(1, [this] { keys.Tap(kKeyO); });
  AfterSpeedPacket(2, [this] { keys.Tap(kKeyF1); });
  EscapeFrom(3);
  Run();
  const auto packets = FunctionPackets();
  ASSERT_EQ(packets.size(), 200u);
  EXPECT_EQ(Describe(packets.front()), "packet 18 00000011 10010000 10010011");
  EXPECT_EQ(Describe(packets.back()), "packet 18 00000011 10010001 10010010");
}

TEST_F(DrivingTest, EveryRunStartsWithTheFunctionsOff) {
  window.functions[0] = "ON";
  AfterSpeedPacket(1, [this] { keys.Tap(kKeyO); });
  EscapeFrom(2);
  Run();
  keys.Release(kKeyEscape);
  AfterSpeedPacket(3, [this] { keys.Tap(kKeyO); });
  EscapeFrom(4);
  Run();
  // Both runs turn F0 on with their first O, whatever the indicator showed.
  const auto packets = FunctionPackets();
  ASSERT_EQ(packets.size(), 200u);
  EXPECT_EQ(TrackBits(packets.front().bytes[1]), "10010000");
  EXPECT_EQ(TrackBits(packets.back().bytes[1]), "10010000");
  EXPECT_EQ(CallsStartingWith("function F0"),
            (std::vector<std::string>{"function F0 ON", "function F0 ON"}));
}

TEST_F(DrivingTest, ReverseAtStep10StopsInReverseAndKeepsTheFunctions) {
  keys.Hold(kKeyLeftButton);
  const long atStep10 = 10 * kPassesPerStep + 1;
  AfterSpeedPacket(atStep10, [this] {
    keys.Release(kKeyLeftButton);
    keys.Tap(kKeyO);
  });
  AfterSpeedPacket(atStep10 + 1, [this] { keys.Tap(kKeyR); });
  AfterSpeedPacket(atStep10 + 2, [this] { keys.Tap(kKeyF1); });
  EscapeFrom(atStep10 + 3);
  Run();

  const CellRuns runs = SpeedCellRuns();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[runs.size() - 2], std::make_pair(std::string("01110110"), 2L));
  EXPECT_EQ(runs.back(), std::make_pair(std::string("01000000"), 2L));
  EXPECT_EQ(window.direction, "MAR");
  EXPECT_EQ(window.functions[0], "ON");
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 0", "fin de la séquence"}));
  EXPECT_EQ(window.level, 0);
  EXPECT_EQ(TrackBits(FunctionPackets().back().bytes[1]), "10010001");
}

}  // namespace
}  // namespace operation_testing
