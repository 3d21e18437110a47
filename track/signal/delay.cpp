// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/delay.h"

#include <cmath>
#include <limits>

#include "system/monotonic_clock.h"

namespace track {

// Out of line, so the bit layer and the calibration run the very same code.
[[gnu::noinline]] void Delay(std::int64_t iterations) {
  for (std::int64_t i = 0; i < iterations; ++i) sys::SpinHint();
}

std::int64_t DelayIterations(double count) {
  if (!(count >= 1)) return 0;
  constexpr double kMost = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
  return static_cast<std::int64_t>(std::floor(std::fmin(count, kMost)));
}

}  // namespace track
