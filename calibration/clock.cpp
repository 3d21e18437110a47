// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/clock.h"

#include "system/monotonic_clock.h"

namespace calibration {

double SteadyClock::Seconds() { return static_cast<double>(sys::MonotonicClock{}.Now()) / 1e9; }

}  // namespace calibration
