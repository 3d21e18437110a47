// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/sample_period.h"

#include <numeric>

namespace track::decode {

Picoseconds EstimateSamplePeriod(std::span<const LevelStep> steps) {
  Picoseconds grid = 0;
  for (std::size_t i = 1; i < steps.size(); ++i)
    grid = std::gcd(grid, steps[i].time - steps[i - 1].time);
  return grid >= kFinestSamplePeriod && grid <= kCoarsestSamplePeriod ? grid : 0;
}

}  // namespace track::decode
