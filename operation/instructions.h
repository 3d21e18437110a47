// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dcc/bit_cells.h"

namespace operation {

using dcc::BitCells;

// The two instructions operation mode sends, as plain cell arithmetic with
// no track and no window: the speed and direction instruction in its
// 28-step form, sent in every pass, and the function group one instruction
// for F0, F1 and F2, sent only in bursts.
//
// SpeedCells: cell 1 is 0, cell 2 is 1, cell 3 the direction (1 forward),
// cell 4 the bit of weight 1 of the speed value and cells 5 to 8 its bits
// of weight 16, 8, 4 and 2. The speed value is 0 at stop and 4 to 31 for
// steps 1 to 28; 1 to 3 never occur.

enum class Direction { kForward = 1, kReverse = 2 };

inline constexpr int kStopValue = 0;
inline constexpr int kFirstStepValue = 4;
inline constexpr int kTopStepValue = 31;

// SpeedCells of a direction at stop: 0 1 1 0 0 0 0 0 forward, 0 1 0 0 0 0 0 0
// in reverse.
BitCells StopCells(Direction direction);

// "MAV" forward, "MAR" in reverse.
const char* DirectionCaption(Direction direction);

// The speed value SpeedCells carry; SetSpeedBits puts it back.
int SpeedValueOf(const BitCells& speedCells);

// Cells 4 to 8 from the speed value, taken from the top: cells 5 to 8 get
// its bits of weight 16 to 2 and cell 4 what is left. Cells 1 to 3 stay.
void SetSpeedBits(BitCells& speedCells, int speedValue);

// One step up: stop goes to step 1, step 28 stays.
int SpeedValueAbove(int speedValue);
// One step down: step 1 goes to stop, stop stays.
int SpeedValueBelow(int speedValue);
// The step the user sees: 0 at stop, else the speed value minus 3.
int DisplayedStep(int speedValue);

// FunctionCells: 1 0 0 F0 0 0 F2 F1 (F3 and F4 are never used).
enum class Function { kF0, kF1, kF2 };

inline constexpr BitCells kAllFunctionsOffCells{1, 0, 0, 0, 0, 0, 0, 0};

// Sets the function's own cell and leaves the others, so that every
// function packet carries the state of all three.
void SetFunctionCell(BitCells& functionCells, Function function, bool on);

}  // namespace operation
