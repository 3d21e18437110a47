// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/timing.h"

#include "system/french_numbers.h"
#include "track/signal/delay.h"

namespace track {

std::string OneHalfText() {
  return sys::FrenchDecimal(static_cast<double>(kOneHalf) / 1'000, 1) + " µs";
}

Timing Timing::FromQ1(double q1) {
  return Timing{q1, DelayIterations(q1), DelayIterations(3 * q1)};
}

}  // namespace track
