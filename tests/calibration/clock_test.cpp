// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(SteadyClock, CountsInSeconds) {
  calibration::SteadyClock clock;
  const double before = clock.Seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double elapsed = clock.Seconds() - before;
  // A sleep lasts at least what was asked; the upper bound only tells
  // seconds from milliseconds, however busy the machine.
  EXPECT_GE(elapsed, 0.020);
  EXPECT_LT(elapsed, 5.0);
}

}  // namespace
