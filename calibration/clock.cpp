// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/clock.h"

#include <chrono>

namespace calibration {

double SteadyClock::Seconds() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceStart).count();
}

}  // namespace calibration
