// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/monotonic_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(MonotonicClock, SleepsUntilTheTimeAskedAndCountsInNanoseconds) {
  const sys::MonotonicClock clock;
  const std::int64_t before = clock.Now();
  clock.SleepUntil(before + 20'000'000);
  const std::int64_t elapsed = clock.Now() - before;
  // A sleep lasts at least what was asked; the upper bound only tells
  // nanoseconds from microseconds, however busy the machine.
  EXPECT_GE(elapsed, 20'000'000);
  EXPECT_LT(elapsed, 5'000'000'000);
}

}  // namespace
