// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace track {

// The timing context of one run: the delay count q1 of one half of a
// one-bit, as read from freq.txt, and the iterations it gives to each half
// of a one-bit and of a zero-bit. A zero-bit is exactly three times as long
// as a one-bit: its count is 3 × q1, not a value of its own.
struct Timing {
  double q1 = 0;
  std::int64_t oneHalf = 0;
  std::int64_t zeroHalf = 0;

  static Timing FromQ1(double q1);
};

}  // namespace track
