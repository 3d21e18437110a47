// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The figures every benchmark prints about many measurements of one thing:
// percentiles, the median of a few runs, the smallest and largest, and the
// share that falls inside a window of lengths. Header only, so a benchmark
// includes it and links nothing more.
//
// A percentile is the value at index p/100 × (n − 1) of the sorted values,
// rounded down: p 0 is the smallest, p 100 the largest, and no value is made
// up between two measurements. An empty sample has no figures: they are NaN,
// which printf shows as "nan" rather than a number nobody measured.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <ratio>
#include <utility>
#include <vector>

namespace bench {

class Sample {
 public:
  explicit Sample(std::vector<double> values) : sorted_(std::move(values)) {
    std::sort(sorted_.begin(), sorted_.end());
  }

  double Percentile(double p) const {
    if (sorted_.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto last = static_cast<double>(sorted_.size() - 1);
    return sorted_[static_cast<std::size_t>(std::clamp(p, 0.0, 100.0) / 100 * last)];
  }
  double Median() const { return Percentile(50); }
  double Min() const { return Percentile(0); }
  double Max() const { return Percentile(100); }

  // The share of the values from `low` to `high`, both included, in percent.
  double PercentInside(double low, double high) const {
    if (sorted_.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), low);
    const auto end = std::upper_bound(first, sorted_.end(), high);
    return 100.0 * static_cast<double>(end - first) / static_cast<double>(sorted_.size());
  }

  std::size_t size() const { return sorted_.size(); }
  const std::vector<double>& sorted() const { return sorted_; }

 private:
  std::vector<double> sorted_;
};

// The median of a few runs of a measurement.
inline double Median(std::vector<double> runs) { return Sample(std::move(runs)).Median(); }

// Runs `body` `count` times and times each call on the steady clock, in the
// unit asked (std::micro for µs, std::nano for ns). The timing is all the
// loop does besides the call: the vector is reserved before the first one.
template <typename Unit = std::micro, typename Body>
Sample TimeEach(int count, Body body) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> durations;
  durations.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    body();
    durations.push_back(std::chrono::duration<double, Unit>(Clock::now() - start).count());
  }
  return Sample(std::move(durations));
}

}  // namespace bench
