// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "dcc/bit_cells.h"

namespace store {

// The short address of a locomotive, 0 to 15, lives in cells 5 to 8 of the
// address byte: weights 8, 4, 2 and 1.
inline constexpr int kLowestAddress = 0;
inline constexpr int kHighestAddress = 15;

// Cells 5 to 8 of an address, taken bit by bit from the top; cells 1 to 4
// are 0. For 0 to 15 these are the four binary digits. Each weight is taken
// off only when its cell is exactly 1, so other numbers give cells that are
// not digits (16 gives 2 4 8 16); callers refuse such numbers before they
// store them.
dcc::BitCells SplitAddress(std::int16_t address);

// The address shown for a byte: cell 8 + 2 × cell 7 + 4 × cell 6 + 8 × cell 5.
// Cells 1 to 4 play no part. Empty when the sum leaves the 16-bit range,
// which only cells written by hand can do.
std::optional<std::int16_t> JoinAddress(const dcc::BitCells& cells);

}  // namespace store
