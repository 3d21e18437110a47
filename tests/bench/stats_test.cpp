// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Sample, PercentilesAreMeasuredValuesOfTheSortedSample) {
  const bench::Sample sample({9, 1, 5, 3, 7});
  EXPECT_EQ(sample.sorted(), (std::vector<double>{1, 3, 5, 7, 9}));
  EXPECT_EQ(sample.Min(), 1);
  EXPECT_EQ(sample.Percentile(24), 1) << "rounded down, never between two values";
  EXPECT_EQ(sample.Percentile(25), 3);
  EXPECT_EQ(sample.Median(), 5);
  EXPECT_EQ(sample.Percentile(99.9), 7);
  EXPECT_EQ(sample.Max(), 9);
}

TEST(Sample, TheMedianOfAnEvenCountIsTheLowerMiddle) { EXPECT_EQ(bench::Median({4, 1, 3, 2}), 2); }

TEST(Sample, CountsBothEndsOfAWindowAsInside) {
  const bench::Sample halves({54.9, 55, 58, 61, 61.1});
  EXPECT_DOUBLE_EQ(halves.PercentInside(55, 61), 60);
  EXPECT_DOUBLE_EQ(halves.PercentInside(0, 100), 100);
  EXPECT_DOUBLE_EQ(halves.PercentInside(62, 64), 0);
}

TEST(Sample, AnEmptySampleHasNoFigures) {
  const bench::Sample empty({});
  EXPECT_TRUE(std::isnan(empty.Median()));
  EXPECT_TRUE(std::isnan(empty.Max()));
  EXPECT_TRUE(std::isnan(empty.PercentInside(55, 61)));
}

TEST(TimeEach, TimesEveryCall) {
  int calls = 0;
  const bench::Sample durations = bench::TimeEach(5, [&] { ++calls; });
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(durations.size(), 5u);
  EXPECT_GE(durations.Min(), 0);
}

}  // namespace
