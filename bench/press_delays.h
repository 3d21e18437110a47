// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/stats.h"
#include "track/decode/packet.h"

namespace bench {

// How long each key press took to reach the wire, in ms: from the press to
// the first cell of the first good packet after it that carries what the
// press asked for. The presses alternate between two speeds, the first from
// the speed the run started at to another and the next back, and the
// operation sends nothing but its speed packets: the packet of the first
// speed is the run's first, that of the other the first that differs from
// it. `packets` as the track decoder read them from the trace, `presses` in
// ns on the trace's own count (from its first entry).
struct PressDelays {
  Sample delays{std::vector<double>{}};
  // Presses whose packet never went out good before the next press.
  int unmatched = 0;
};

inline PressDelays FindPressDelays(const std::vector<track::decode::Packet>& packets,
                                   const std::vector<std::int64_t>& presses) {
  constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
  constexpr double kPicosecondsPerMillisecond = 1e9;
  using Packet = const track::decode::Packet*;
  std::vector<Packet> good;
  good.reserve(packets.size());
  for (const auto& packet : packets) {
    if (packet.ok()) good.push_back(&packet);
  }
  PressDelays found;
  if (good.empty() || presses.empty()) {
    found.unmatched = static_cast<int>(presses.size());
    return found;
  }
  const auto same = [](Packet a, Packet b) { return std::ranges::equal(a->bytes(), b->bytes()); };
  const Packet first = good.front();
  const auto other =
      std::find_if(good.begin(), good.end(), [&](Packet p) { return !same(p, first); });
  std::vector<double> delays;
  for (std::size_t k = 0; k < presses.size(); ++k) {
    const std::int64_t at = presses[k] * kPicosecondsPerNanosecond;
    const bool next = k + 1 < presses.size();
    const std::int64_t until = next ? presses[k + 1] * kPicosecondsPerNanosecond
                                    : std::numeric_limits<std::int64_t>::max();
    const auto from =
        std::partition_point(good.begin(), good.end(), [at](Packet p) { return p->start < at; });
    const auto carried =
        other == good.end() ? good.end() : std::find_if(from, good.end(), [&](Packet p) {
          return same(p, k % 2 == 0 ? *other : first);
        });
    if (carried == good.end() || (*carried)->start >= until) {
      ++found.unmatched;
      continue;
    }
    delays.push_back(static_cast<double>((*carried)->start - at) / kPicosecondsPerMillisecond);
  }
  found.delays = Sample(std::move(delays));
  return found;
}

inline double Mean(const Sample& sample) {
  double sum = 0;
  for (const double value : sample.sorted()) sum += value;
  if (sample.size() == 0) return std::numeric_limits<double>::quiet_NaN();
  return sum / static_cast<double>(sample.size());
}

}  // namespace bench
