// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings made by sampling, as a logic analyser makes them: every edge
// late by up to one sample period.

#include <gtest/gtest.h>

#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::Packets;
using decode_testing::Sampled;
using decode_testing::SyntheticTrace;
using track::decode::Microseconds;

// Twenty packets of a command station whose one halves are 55 and 61 µs
// (its output stage is slower one way than the other) and zero halves
// 100 µs, each behind a few zero-bits.
std::string StationTrace() {
  SyntheticTrace trace;
  for (int i = 0; i < 20; ++i) {
    trace.Zeros(3);
    const auto bytes =
        decode_testing::WithErrorByte({static_cast<std::uint8_t>(i + 1), 0x6A, 0x55});
    for (int bit = 0; bit < 16; ++bit) trace.One(55, 61);
    for (const auto byte : bytes) {
      trace.Zero();
      for (int bit = 7; bit >= 0; --bit)
        ((byte >> bit) & 1) != 0 ? trace.One(55, 61) : trace.Zero();
    }
    trace.One(55, 61);
  }
  return trace.Zeros(3).Text();
}

int GoodPackets(const std::vector<track::decode::Packet>& packets) {
  int good = 0;
  for (const auto& packet : packets) good += packet.ok() ? 1 : 0;
  return good;
}

class SampledAt50kHz : public ::testing::TestWithParam<double> {};

TEST_P(SampledAt50kHz, ReadsEveryPacketWithTheWidenedLimits) {
  const std::string sampled = Sampled(StationTrace(), 20, GetParam());
  const auto packets = Packets(sampled, {});  // the period comes from the grid
  ASSERT_EQ(packets.size(), 20u);
  EXPECT_EQ(GoodPackets(packets), 20);
  EXPECT_EQ(packets[19].data[0], 20);
}

TEST_P(SampledAt50kHz, WouldLoseThemWithoutWidening) {
  const std::string sampled = Sampled(StationTrace(), 20, GetParam());
  EXPECT_LT(GoodPackets(Packets(sampled)), 20);
}

INSTANTIATE_TEST_SUITE_P(SamplePhases, SampledAt50kHz,
                         ::testing::Values(0.0, 3.0, 7.5, 12.0, 19.0));

class NoListener final : public track::decode::DecodeListener {
 public:
  void OnPacket(const track::decode::Packet&) override {}
  void OnPowerCut(const track::decode::PowerCut&) override {}
};

track::decode::Picoseconds PeriodUsed(const std::string& vcd,
                                      const track::decode::DecodeOptions& options = {}) {
  std::istringstream in(vcd);
  NoListener none;
  return track::decode::Decode(in, "test", options, none).samplePeriod;
}

TEST(SampledTrace, PeriodComesFromTheGridOfTheChanges) {
  EXPECT_EQ(PeriodUsed(Sampled(StationTrace(), 10, 4)), Microseconds(10));
  EXPECT_EQ(PeriodUsed(Sampled(StationTrace(), 20, 4)), Microseconds(20));
  EXPECT_EQ(PeriodUsed(StationTrace()), Microseconds(1)) << "whole microseconds";
  SyntheticTrace nanoseconds;
  nanoseconds.Zeros(3).One(57.501, 57.499).Zeros(3);
  EXPECT_EQ(PeriodUsed(nanoseconds.Text()), 0) << "a trace timed to the nanosecond is exact";
}

TEST(SampledTrace, GridTooCoarseForAnySamplerMeansExactTimes) {
  SyntheticTrace trace;
  trace.Zeros(3).Ones(12).Zeros(3);
  EXPECT_EQ(PeriodUsed(Sampled(trace.Text(), 50, 0)), 0) << "no sampler reads DCC every 50 µs";
}

TEST(SampledTrace, CallerMayGiveThePeriod) {
  auto options = decode_testing::Exact();
  options.samplePeriod = Microseconds(20);
  EXPECT_EQ(PeriodUsed(StationTrace(), options), Microseconds(20));
  const auto packets = Packets(Sampled(StationTrace(), 20, 5), options);
  EXPECT_EQ(GoodPackets(packets), 20);
}

}  // namespace
