// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/timing.h"

#include "track/signal/delay.h"

namespace track {

Timing Timing::FromQ1(double q1) {
  return Timing{q1, DelayIterations(q1), DelayIterations(3 * q1)};
}

}  // namespace track
