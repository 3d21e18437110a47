// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/instructions.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_signal.h"

namespace {

using namespace operation;
using testing_support::Cells;
using testing_support::CellText;

struct ScaleRow {
  int step;
  int speedValue;
  const char* forwardCells;
};

void PrintTo(const ScaleRow& row, std::ostream* out) { *out << "step " << row.step; }

class SpeedScale : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(SpeedScale, ValueAndCellsMatchInBothDirections) {
  const ScaleRow row = GetParam();
  BitCells forward = StopCells(Direction::kForward);
  SetSpeedBits(forward, row.speedValue);
  EXPECT_EQ(CellText(forward), row.forwardCells);
  EXPECT_EQ(SpeedValueOf(forward), row.speedValue);
  EXPECT_EQ(DisplayedStep(row.speedValue), row.step);

  BitCells reverse = StopCells(Direction::kReverse);
  SetSpeedBits(reverse, row.speedValue);
  BitCells expected = Cells(row.forwardCells);
  expected[2] = 0;
  EXPECT_EQ(reverse, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpeedScale,
                         ::testing::Values(ScaleRow{0, 0, "01100000"}, ScaleRow{1, 4, "01100010"},
                                           ScaleRow{2, 5, "01110010"}, ScaleRow{3, 6, "01100011"},
                                           ScaleRow{14, 17, "01111000"},
                                           ScaleRow{27, 30, "01101111"},
                                           ScaleRow{28, 31, "01111111"}));

TEST(SpeedBits, LeaveCellsOneToThreeAsTheyAre) {
  BitCells cells = Cells("10100000");
  SetSpeedBits(cells, 31);
  EXPECT_EQ(CellText(cells), "10111111");
  SetSpeedBits(cells, 0);
  EXPECT_EQ(CellText(cells), "10100000");
}

TEST(StopCells, AreSpeedZeroWithTheDirectionInCellThree) {
  EXPECT_EQ(CellText(StopCells(Direction::kForward)), "01100000");
  EXPECT_EQ(CellText(StopCells(Direction::kReverse)), "01000000");
  EXPECT_EQ(SpeedValueOf(StopCells(Direction::kReverse)), 0);
  EXPECT_STREQ(DirectionCaption(Direction::kForward), "MAV");
  EXPECT_STREQ(DirectionCaption(Direction::kReverse), "MAR");
}

struct StepCase {
  int from;
  int up;
  int down;
};

class SpeedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SpeedSteps, SkipOneToThreeAndStopAtTheEnds) {
  EXPECT_EQ(SpeedValueAbove(GetParam().from), GetParam().up);
  EXPECT_EQ(SpeedValueBelow(GetParam().from), GetParam().down);
}

INSTANTIATE_TEST_SUITE_P(Values, SpeedSteps,
                         ::testing::Values(StepCase{0, 4, 0}, StepCase{4, 5, 0}, StepCase{5, 6, 4},
                                           StepCase{17, 18, 16}, StepCase{30, 31, 29},
                                           StepCase{31, 31, 30}));

struct FunctionCase {
  Function function;
  const char* onCells;
};

class FunctionCell : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(FunctionCell, IsSetAndClearedAlone) {
  BitCells cells = kAllFunctionsOffCells;
  SetFunctionCell(cells, GetParam().function, true);
  EXPECT_EQ(CellText(cells), GetParam().onCells);
  SetFunctionCell(cells, GetParam().function, false);
  EXPECT_EQ(CellText(cells), "10000000");
}

INSTANTIATE_TEST_SUITE_P(Functions, FunctionCell,
                         ::testing::Values(FunctionCase{Function::kF0, "10010000"},
                                           FunctionCase{Function::kF1, "10000001"},
                                           FunctionCase{Function::kF2, "10000010"}));

TEST(FunctionCell, KeepsTheOtherFunctions) {
  BitCells cells = kAllFunctionsOffCells;
  SetFunctionCell(cells, Function::kF0, true);
  SetFunctionCell(cells, Function::kF1, true);
  SetFunctionCell(cells, Function::kF2, true);
  SetFunctionCell(cells, Function::kF1, false);
  EXPECT_EQ(CellText(cells), "10010010");
}

}  // namespace
