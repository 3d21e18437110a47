// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/stats.h"
#include "track/decode/packet.h"

namespace bench {

// How long each key press took to reach the wire, in ms: from the press to
// the first cell of the first good packet after it that differs from the
// packet before it, the operation sending nothing but its speed packets
// between presses. `packets` as the track decoder read them from the trace,
// `presses` in ns on the trace's own count (from its first entry).
struct PressDelays {
  Sample delays{std::vector<double>{}};
  int unmatched = 0;  // presses after which no new packet came
};

inline PressDelays FindPressDelays(const std::vector<track::decode::Packet>& packets,
                                   const std::vector<std::int64_t>& presses) {
  constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
  constexpr double kPicosecondsPerMillisecond = 1e9;
  std::vector<const track::decode::Packet*> good;
  good.reserve(packets.size());
  for (const auto& packet : packets) {
    if (packet.ok()) good.push_back(&packet);
  }
  std::vector<double> delays;
  int unmatched = 0;
  for (const std::int64_t press : presses) {
    const std::int64_t at = press * kPicosecondsPerNanosecond;
    const auto after = std::partition_point(
        good.begin(), good.end(), [at](const track::decode::Packet* p) { return p->start < at; });
    if (after == good.begin()) {
      ++unmatched;
      continue;
    }
    const auto before = (*(after - 1))->bytes();
    const auto changed = std::find_if(after, good.end(), [&](const track::decode::Packet* p) {
      return !std::ranges::equal(p->bytes(), before);
    });
    if (changed == good.end()) {
      ++unmatched;
      continue;
    }
    delays.push_back(static_cast<double>((*changed)->start - at) / kPicosecondsPerMillisecond);
  }
  return {Sample(std::move(delays)), unmatched};
}

inline double Mean(const Sample& sample) {
  double sum = 0;
  for (const double value : sample.sorted()) sum += value;
  if (sample.size() == 0) return std::numeric_limits<double>::quiet_NaN();
  return sum / static_cast<double>(sample.size());
}

}  // namespace bench
