// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"

namespace track::decode {

// Durations gathered in fixed bins, so an hour of signal costs no more than
// a second: 0.1 µs wide up to 1 ms, 10 µs wide up to 20 ms, one bin beyond.
// Minimum and maximum are exact; the percentiles are the lower edge of their
// bin, kept between the two.
class DurationHistogram {
 public:
  DurationHistogram();

  void Add(Picoseconds length, bool outsideLimits);

  struct Summary {  // microseconds
    std::uint64_t count = 0;
    double min = 0;
    double median = 0;
    double p1 = 0;
    double p99 = 0;
    double max = 0;
    std::uint64_t outside = 0;  // beyond the command station's limits
  };
  Summary Summarize() const;

 private:
  double Percentile(double fraction) const;

  std::vector<std::uint64_t> bins_;
  std::uint64_t count_ = 0;
  std::uint64_t outside_ = 0;
  Picoseconds min_ = 0;
  Picoseconds max_ = 0;
};

struct TimingSummary {
  DurationHistogram::Summary oneHalves;
  DurationHistogram::Summary oneDifferences;
  DurationHistogram::Summary zeroHalves;
  std::uint64_t outOfRange = 0;  // half-bits neither of a one nor of a zero
  double samplePeriod = 0;       // µs; 0 for an exact recording
};

// How well the signal keeps time: every half-bit by its kind, the length
// telling which (halfway between the two ranges when sampling makes them
// overlap), and the difference between the halves of each one-bit, taking
// the one-halves of each run two by two. The command station's limits are
// tighter than a decoder's: one halves of 55 to 61 µs differing by at most
// 3 µs, zero halves of 95 to 9,900 µs; they widen with sampling like the
// decoder's.
class TimingStats final : public LineListener {
 public:
  explicit TimingStats(const BitRules& rules) : rules_(rules) {}

  void OnHalfBit(const HalfBit& half) override;
  void OnPowerOff(Picoseconds) override { pendingOne_.reset(); }
  void OnPowerOn(Picoseconds) override { pendingOne_.reset(); }
  void OnEnd(Picoseconds) override { pendingOne_.reset(); }

  TimingSummary Summarize() const;

  static constexpr Picoseconds kStationOneMin = 55 * kMicrosecond;
  static constexpr Picoseconds kStationOneMax = 61 * kMicrosecond;
  static constexpr Picoseconds kStationOnesDiffer = 3 * kMicrosecond;
  static constexpr Picoseconds kStationZeroMin = 95 * kMicrosecond;
  static constexpr Picoseconds kStationZeroMax = 9'900 * kMicrosecond;

 private:
  bool IsOneHalf(Picoseconds length) const;

  const BitRules& rules_;
  DurationHistogram oneHalves_;
  DurationHistogram oneDifferences_;
  DurationHistogram zeroHalves_;
  std::uint64_t outOfRange_ = 0;
  std::optional<Picoseconds> pendingOne_;  // first half of a one-bit
};

}  // namespace track::decode
