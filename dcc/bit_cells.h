// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace dcc {

// One byte of a packet as eight cells, the form in which loco1.txt keeps the
// locomotive address and in which every packet is built. Element 0 is cell 1,
// the most significant bit, which goes out first. A cell of 0 is sent as a
// zero-bit and any other value as a one-bit; in normal use cells hold 0 or 1,
// but files written by hand or by older entries may hold any 16-bit value.
using BitCells = std::array<std::int16_t, 8>;

}  // namespace dcc
