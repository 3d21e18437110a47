// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace check {

// The picture's scale of stall lengths: logarithmic, from the recorder's
// 2 µs to 20 ms, which holds the longest stall a real-time thread meets
// (the kernel's throttle); longer ones are drawn at the top.
inline constexpr std::int64_t kShortestDrawn = 2'000;      // ns
inline constexpr std::int64_t kLongestDrawn = 20'000'000;  // ns

// 0 at the shortest, 1 at the longest.
inline double LengthScale(std::int64_t length) {
  const double clamped =
      std::clamp<double>(static_cast<double>(length), kShortestDrawn, kLongestDrawn);
  return std::log(clamped / kShortestDrawn) /
         std::log(static_cast<double>(kLongestDrawn) / kShortestDrawn);
}

}  // namespace check
