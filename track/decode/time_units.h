// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace track::decode {

// Times and durations of a trace, whatever its timescale. An hour at 1 ps
// is 3.6e15, far inside 64 bits, and every timescale from 1 fs to 100 s
// converts without losing anything a decoder could tell.
using Picoseconds = std::int64_t;

inline constexpr Picoseconds kMicrosecond = 1'000'000;

constexpr Picoseconds Microseconds(double us) {
  return static_cast<Picoseconds>(us * static_cast<double>(kMicrosecond) + (us < 0 ? -0.5 : 0.5));
}

constexpr double ToMicroseconds(Picoseconds time) {
  return static_cast<double>(time) / static_cast<double>(kMicrosecond);
}

}  // namespace track::decode
