// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/half_limits.h"

#include <algorithm>

namespace track {
namespace {

bool Within(HalfSpan half, std::int64_t low, std::int64_t high) {
  return half.shortest >= low && half.longest <= high;
}

}  // namespace

bool OneBitSound(HalfSpan first, HalfSpan second) {
  using L = HalfLimits;
  const std::int64_t widestDifference =
      std::max(first.longest - second.shortest, second.longest - first.shortest);
  return Within(first, L::kOneHalfMin, L::kOneHalfMax) &&
         Within(second, L::kOneHalfMin, L::kOneHalfMax) && widestDifference <= L::kOneHalvesDiffer;
}

bool ZeroBitSound(HalfSpan first, HalfSpan second) {
  using L = HalfLimits;
  return Within(first, L::kZeroHalfMin, L::kZeroHalfMax) &&
         Within(second, L::kZeroHalfMin, L::kZeroHalfMax) &&
         first.longest + second.longest <= L::kZeroBitMax;
}

}  // namespace track
