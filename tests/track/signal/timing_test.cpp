// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/timing.h"

#include <gtest/gtest.h>

#include "track/signal/delay.h"

namespace {

struct TimingCase {
  double q1;
  std::int64_t oneHalf;
  std::int64_t zeroHalf;
};

void PrintTo(const TimingCase& test, std::ostream* out) { *out << +test.q1; }

class TimingFromQ1 : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingFromQ1, ZeroBitHalvesAreThreeTimesQ1) {
  const auto [q1, oneHalf, zeroHalf] = GetParam();
  const auto timing = track::Timing::FromQ1(q1);
  EXPECT_EQ(timing.oneHalf, oneHalf);
  EXPECT_EQ(timing.zeroHalf, zeroHalf);
  EXPECT_EQ(timing.q1, q1);
}

INSTANTIATE_TEST_SUITE_P(Counts, TimingFromQ1,
                         ::testing::Values(TimingCase{1, 1, 3}, TimingCase{0, 0, 0},
                                           TimingCase{-7, 0, 0}, TimingCase{10.5, 10, 31},
                                           TimingCase{0.4, 0, 1}, TimingCase{2300, 2300, 6900}));

TEST(DelayIterations, CountsTheWholeNumbersFromOneToN) {
  EXPECT_EQ(track::DelayIterations(0.999), 0);
  EXPECT_EQ(track::DelayIterations(1), 1);
  EXPECT_EQ(track::DelayIterations(7.99), 7);
  EXPECT_EQ(track::DelayIterations(-1e9), 0);
}

}  // namespace
