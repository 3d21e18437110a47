// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/timing_stats.h"

#include <algorithm>
#include <cmath>

namespace track::decode {
namespace {

constexpr Picoseconds kFineWidth = kMicrosecond / 10;
constexpr Picoseconds kFineEnd = 1'000 * kMicrosecond;
constexpr Picoseconds kCoarseWidth = 10 * kMicrosecond;
constexpr Picoseconds kCoarseEnd = 20'000 * kMicrosecond;
constexpr std::size_t kFineBins = kFineEnd / kFineWidth;
constexpr std::size_t kBins = kFineBins + (kCoarseEnd - kFineEnd) / kCoarseWidth + 1;

std::size_t BinOf(Picoseconds length) {
  if (length < 0) return 0;
  if (length < kFineEnd) return static_cast<std::size_t>(length / kFineWidth);
  if (length < kCoarseEnd)
    return kFineBins + static_cast<std::size_t>((length - kFineEnd) / kCoarseWidth);
  return kBins - 1;
}

Picoseconds LowerEdge(std::size_t bin) {
  if (bin < kFineBins) return static_cast<Picoseconds>(bin) * kFineWidth;
  return kFineEnd + static_cast<Picoseconds>(bin - kFineBins) * kCoarseWidth;
}

}  // namespace

DurationHistogram::DurationHistogram() : bins_(kBins, 0) {}

void DurationHistogram::Add(Picoseconds length, bool outsideLimits) {
  if (count_ == 0 || length < min_) min_ = length;
  if (count_ == 0 || length > max_) max_ = length;
  ++bins_[BinOf(length)];
  ++count_;
  if (outsideLimits) ++outside_;
}

// The nearest-rank percentile: the smallest length with at least that
// fraction of all lengths at or below it.
double DurationHistogram::Percentile(double fraction) const {
  const auto rank = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
    seen += bins_[bin];
    if (seen >= rank) return ToMicroseconds(std::clamp(LowerEdge(bin), min_, max_));
  }
  return ToMicroseconds(max_);
}

DurationHistogram::Summary DurationHistogram::Summarize() const {
  if (count_ == 0) return {};
  return {count_,           ToMicroseconds(min_), Percentile(0.5), Percentile(0.01),
          Percentile(0.99), ToMicroseconds(max_), outside_};
}

bool TimingStats::IsOneHalf(Picoseconds length) const {
  const bool one = rules_.IsOneHalf(length);
  if (!one || !rules_.IsZeroHalf(length)) return one;
  return 2 * length < BitRules::kOneHalfMax + BitRules::kZeroHalfMin;
}

void TimingStats::OnHalfBit(const HalfBit& half) {
  const Picoseconds length = half.length;
  if (IsOneHalf(length)) {
    oneHalves_.Add(length, !rules_.Within(length, kStationOneMin, kStationOneMax));
    if (pendingOne_) {
      const Picoseconds difference = std::abs(length - *pendingOne_);
      oneDifferences_.Add(difference, !rules_.DifferenceWithin(difference, kStationOnesDiffer));
      pendingOne_.reset();
    } else {
      pendingOne_ = length;
    }
    return;
  }
  pendingOne_.reset();
  if (rules_.IsZeroHalf(length)) {
    zeroHalves_.Add(length, !rules_.Within(length, kStationZeroMin, kStationZeroMax));
  } else {
    ++outOfRange_;
  }
}

TimingSummary TimingStats::Summarize() const {
  return {oneHalves_.Summarize(), oneDifferences_.Summarize(), zeroHalves_.Summarize(), outOfRange_,
          ToMicroseconds(rules_.samplePeriod())};
}

}  // namespace track::decode
