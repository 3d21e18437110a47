// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The DCC room (dcc/): the bits of a packet as the standards set them out:
// cells, packets, the error byte, preambles, CV numbers, a decoder's limits
// on a bit, the packets of service mode read back. Plain code over
// arrays, with no system call and no clock, so the data files and the
// track share it without one linking the other.

#include <initializer_list>

#include "dcc/bit_cells.h"

namespace dcc {

// The error detection byte of a packet: cell i is the bitwise exclusive or of
// cell i of every byte given. Whole values are combined bit by bit, so cells
// other than 0 and 1 give other values (2 and 1 give 3), which still go out
// as one-bits.
BitCells XorCells(std::initializer_list<BitCells> bytes);

}  // namespace dcc
