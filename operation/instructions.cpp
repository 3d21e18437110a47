// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/instructions.h"

#include <array>

namespace operation {
namespace {

// Index into BitCells (element 0 is cell 1).
constexpr std::size_t kDirectionCell = 2;
constexpr std::size_t kWeightOneCell = 3;

// Cells 5 to 8 and the weights they carry, from the top.
struct WeightedCell {
  std::size_t index;
  int weight;
};
constexpr std::array<WeightedCell, 4> kUpperSpeedCells{{{4, 16}, {5, 8}, {6, 4}, {7, 2}}};

constexpr std::size_t CellOf(Function function) {
  switch (function) {
    case Function::kF0: return 3;
    case Function::kF1: return 7;
    case Function::kF2: return 6;
  }
  return 3;
}

}  // namespace

BitCells StopCells(Direction direction) {
  BitCells cells{0, 1, 0, 0, 0, 0, 0, 0};
  cells[kDirectionCell] = direction == Direction::kForward ? 1 : 0;
  return cells;
}

const char* DirectionCaption(Direction direction) {
  return direction == Direction::kForward ? "MAV" : "MAR";
}

int SpeedValueOf(const BitCells& speedCells) {
  int value = speedCells[kWeightOneCell];
  for (const auto [index, weight] : kUpperSpeedCells) value += weight * speedCells[index];
  return value;
}

void SetSpeedBits(BitCells& speedCells, int speedValue) {
  int rest = speedValue;
  for (const auto [index, weight] : kUpperSpeedCells) {
    const int cell = rest / weight;
    speedCells[index] = static_cast<std::int16_t>(cell);
    if (cell == 1) rest -= weight;
  }
  speedCells[kWeightOneCell] = static_cast<std::int16_t>(rest);
}

int SpeedValueAbove(int speedValue) {
  if (speedValue == kStopValue) return kFirstStepValue;
  return speedValue >= kTopStepValue ? kTopStepValue : speedValue + 1;
}

int SpeedValueBelow(int speedValue) {
  return speedValue <= kFirstStepValue ? kStopValue : speedValue - 1;
}

int DisplayedStep(int speedValue) {
  return speedValue == kStopValue ? 0 : speedValue - (kFirstStepValue - 1);
}

void SetFunctionCell(BitCells& functionCells, Function function, bool on) {
  functionCells[CellOf(function)] = on ? 1 : 0;
}

}  // namespace operation
