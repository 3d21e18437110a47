// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/timing_stats.h"

#include <gtest/gtest.h>

#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::SyntheticTrace;
using track::decode::DurationHistogram;
using track::decode::Microseconds;

class NoListener final : public track::decode::DecodeListener {
 public:
  void OnPacket(const track::decode::Packet&) override {}
  void OnPowerCut(const track::decode::PowerCut&) override {}
};

track::decode::TimingSummary TimingOf(const std::string& vcd) {
  std::istringstream in(vcd);
  NoListener none;
  return track::decode::Decode(in, "test", decode_testing::Exact(), none).timing;
}

TEST(DurationHistogram, PercentilesByNearestRank) {
  DurationHistogram histogram;
  for (int us = 100; us >= 1; --us) histogram.Add(Microseconds(us), us > 95);
  const auto summary = histogram.Summarize();
  EXPECT_EQ(summary.count, 100u);
  EXPECT_DOUBLE_EQ(summary.min, 1);
  EXPECT_DOUBLE_EQ(summary.p1, 1);
  EXPECT_DOUBLE_EQ(summary.median, 50);
  EXPECT_DOUBLE_EQ(summary.p99, 99);
  EXPECT_DOUBLE_EQ(summary.max, 100);
  EXPECT_EQ(summary.outside, 5u);
}

TEST(DurationHistogram, KeepsExtremesExactAndLongDurationsInCoarserBins) {
  DurationHistogram histogram;
  histogram.Add(Microseconds(57.53), false);
  histogram.Add(Microseconds(5004), false);
  histogram.Add(Microseconds(30000), false);
  const auto summary = histogram.Summarize();
  EXPECT_DOUBLE_EQ(summary.min, 57.53);
  EXPECT_DOUBLE_EQ(summary.median, 5000);
  EXPECT_DOUBLE_EQ(summary.max, 30000);
  EXPECT_EQ(DurationHistogram().Summarize().count, 0u);
}

TEST(TimingStats, EveryHalfByItsKindAgainstTheStationLimits) {
  SyntheticTrace trace;
  trace.Zero(100, 100).Zero(94, 9950);        // two zero halves beyond 95 to 9,900 µs
  trace.One(57, 59).One(58, 58).One(56, 62);  // 62 beyond 61, and 6 µs apart
  trace.Half(70).Zero(100, 100);              // a half of neither kind
  const auto timing = TimingOf(trace.Text());
  EXPECT_EQ(timing.zeroHalves.count, 6u);
  EXPECT_EQ(timing.zeroHalves.outside, 2u);
  EXPECT_DOUBLE_EQ(timing.zeroHalves.min, 94);
  EXPECT_DOUBLE_EQ(timing.zeroHalves.max, 9950);
  EXPECT_EQ(timing.oneHalves.count, 6u);
  EXPECT_EQ(timing.oneHalves.outside, 1u);
  EXPECT_DOUBLE_EQ(timing.oneHalves.median, 58);
  EXPECT_EQ(timing.oneDifferences.count, 3u);
  EXPECT_DOUBLE_EQ(timing.oneDifferences.max, 6);
  EXPECT_EQ(timing.oneDifferences.outside, 1u);
  EXPECT_EQ(timing.outOfRange, 1u);
  EXPECT_DOUBLE_EQ(timing.samplePeriod, 0);
}

TEST(TimingStats, SampledHalvesInBothRangesGoToTheNearerKind) {
  const track::decode::BitRules rules(Microseconds(20));
  track::decode::TimingStats stats(rules);
  for (const double us : {60.0, 76.0, 80.0, 120.0}) stats.OnHalfBit({0, Microseconds(us), false});
  const auto timing = stats.Summarize();
  EXPECT_EQ(timing.oneHalves.count, 2u);
  EXPECT_EQ(timing.zeroHalves.count, 2u);
  EXPECT_DOUBLE_EQ(timing.zeroHalves.min, 80);
}

}  // namespace
