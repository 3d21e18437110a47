// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace track {

// The rate of the one-bits the program sends: 8,700 a second, so that a
// one half lasts 1 / (2 × 8,700 Hz), 57,471 ns, and a zero half three times
// that. The clock-timed signal sends exactly these, the calibration aims q1
// at them, and every text that gives the length of a half is written from
// them.
inline constexpr std::int64_t kOneBitRate = 8'700;                           // Hz
inline constexpr std::int64_t kOneHalf = 1'000'000'000 / (2 * kOneBitRate);  // ns
inline constexpr std::int64_t kZeroHalf = 3 * kOneHalf;

// A one half as the user reads it: "57,5 µs".
std::string OneHalfText();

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
