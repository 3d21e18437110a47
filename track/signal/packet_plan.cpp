// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/packet_plan.h"

#include <algorithm>

namespace track {
namespace {

constexpr int kMostTries = 2'048;

// The windows of the forecast as times on the clock, from the cycle before
// `from` to `to`; those that do not fit are left out.
struct Windows {
  static constexpr std::size_t kMost = 512;
  std::array<StallWindow, kMost> at{};
  std::size_t count = 0;

  Windows(const StallForecast& forecast, std::int64_t from, std::int64_t to) {
    std::int64_t cycle = from - (from % kStallCycle + kStallCycle) % kStallCycle - kStallCycle;
    for (; cycle <= to && count < kMost; cycle += kStallCycle) {
      for (const StallWindow& window : forecast.windows()) {
        if (count == kMost) break;
        const StallWindow time{cycle + window.from, cycle + window.to};
        if (time.to >= from && time.from <= to) at[count++] = time;
      }
    }
  }
};

// With the edges going out at `zero` plus their offsets: 0 when no window
// holds up any of them that is not loose, otherwise how much later they
// must all go to leave the windows that do (the first edge in a window has
// furthest to go). A window on a loose edge holds it up to the window's
// end, and every edge after it as much: those are checked over all the
// lateness they may take. One walk over the edges and the windows, both in
// time order.
std::int64_t Clearing(const Windows& windows, std::span<const PlannedEdge> edges,
                      std::int64_t zero) {
  std::int64_t clearing = 0;
  std::int64_t late = 0;  // the most the loose edges so far may pass on
  std::size_t w = 0;      // the first window that may still hold an edge
  for (const PlannedEdge& edge : edges) {
    const std::int64_t at = zero + edge.offset;
    while (w < windows.count && windows.at[w].to < at) ++w;
    if (w == windows.count) break;
    if (edge.loose) {
      std::size_t held = w;
      while (held < windows.count && windows.at[held].to < at + late) ++held;
      if (held < windows.count && windows.at[held].from <= at + late)
        late = windows.at[held].to + 1 - at;
      continue;
    }
    if (windows.at[w].from <= at + late) {
      clearing = std::max(clearing, windows.at[w].to + 1 - at);
    }
  }
  return clearing;
}

// The least delay up to `most` that clears the edges; -1 if none does.
std::int64_t LeastDelay(const Windows& windows, std::span<const PlannedEdge> edges,
                        std::int64_t zero, std::int64_t most) {
  std::int64_t delay = 0;
  for (int tries = 0; tries < kMostTries; ++tries) {
    const std::int64_t clearing = Clearing(windows, edges, zero + delay);
    if (clearing == 0) return delay;
    delay += clearing;
    if (delay > most) return -1;
  }
  return -1;
}

// Where the stretch that begins at `begin` ends: at the next stretch point.
std::size_t StretchEnd(std::span<const PlannedEdge> edges, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < edges.size() && !edges[end].stretchPoint) ++end;
  return end;
}

}  // namespace

void CriticalEdges::Add(PlannedEdge edge) {
  if (count_ == kMostEdges) return;
  edges_[count_++] = edge;
  if (edge.stretchPoint) lastStretchPoint_ = edge.index;
}

void CriticalEdges::Fill(const dcc::PacketBits& bits, int needed, std::int64_t oneHalf,
                         std::int64_t zeroHalf) {
  count_ = 0;
  lastStretchPoint_ = -1;
  const int size = bits.size();
  const int preamble = bits.OnesFrom(0);
  const int firstCritical = std::max(0, preamble - needed);
  Add({0, 0, false, firstCritical > 0});
  std::int64_t offset = 0;
  for (int bit = 0; bit < size; ++bit) {
    const bool one = bits.One(bit);
    const std::int64_t half = one ? oneHalf : zeroHalf;
    const bool loose = bit < firstCritical;
    offset += half;  // the end of its first half
    if (one) Add({2 * bit + 1, offset, false, loose});
    offset += half;  // the end of its second half
    const bool onesNext = bit + 1 < size && bits.One(bit + 1);
    if (one || onesNext) Add({2 * bit + 2, offset, !one && bit >= preamble, loose});
  }
  edgeCount_ = 2 * size;
  length_ = offset;
}

void CriticalEdges::FillBurstTail(const CriticalEdges& packet, int index) {
  count_ = 0;
  lastStretchPoint_ = -1;
  for (const PlannedEdge& edge : packet.StretchFrom(index)) Add({edge.index, edge.offset});
  for (const PlannedEdge& edge : packet.all()) {
    if (edge.stretchPoint) break;
    // The edge that ends the end bit opens the next copy: it is there already.
    if (edge.index == 0) continue;
    Add({packet.edgeCount_ + edge.index, packet.length_ + edge.offset, false, edge.loose});
  }
  edgeCount_ = packet.edgeCount_;
  length_ = packet.length_;
}

std::span<const PlannedEdge> CriticalEdges::StretchFrom(int index) const {
  const std::span<const PlannedEdge> edges = all();
  const auto first = std::lower_bound(edges.begin(), edges.end(), index,
                                      [](const PlannedEdge& e, int i) { return e.index < i; });
  if (first == edges.end() || first->index != index || !first->stretchPoint) return {};
  const auto begin = static_cast<std::size_t>(first - edges.begin());
  return edges.subspan(begin, StretchEnd(edges, begin) - begin);
}

std::int64_t PlanDelay(const StallForecast& forecast, std::span<const PlannedEdge> edges,
                       std::int64_t earliest, std::int64_t most, std::int64_t stretchMost,
                       bool clearOnly) {
  if (forecast.empty() || edges.empty()) return 0;
  const std::int64_t origin = edges.front().offset;
  const auto stretchPoints = std::count_if(edges.begin(), edges.end(),
                                           [](const PlannedEdge& e) { return e.stretchPoint; });
  const Windows windows(
      forecast, earliest,
      earliest + most + edges.back().offset - origin + stretchPoints * stretchMost);

  std::int64_t best = 0;
  int mostCleared = -1;
  std::int64_t delay = 0;
  for (int tries = 0; tries < kMostTries && delay <= most; ++tries) {
    const std::int64_t zero = earliest + delay - origin;
    std::int64_t stretched = 0;  // by the stretch points so far
    std::int64_t jump = 0;
    int cleared = 0;
    for (std::size_t begin = 0; begin < edges.size(); ++cleared) {
      const std::size_t end = StretchEnd(edges, begin);
      const auto stretch = edges.subspan(begin, end - begin);
      begin = end;
      if (cleared == 0) {
        jump = Clearing(windows, stretch, zero);
        if (jump > 0) break;
        continue;
      }
      const std::int64_t own = LeastDelay(windows, stretch, zero + stretched, stretchMost);
      if (own >= 0) {
        stretched += own;
        continue;
      }
      // What its stretch point cannot give, the whole packet must.
      const std::int64_t needed = LeastDelay(windows, stretch, zero + stretched, most - delay);
      jump = needed < 0 ? most + 1 : std::max<std::int64_t>(needed - stretchMost, 1'000);
      break;
    }
    if (jump == 0) return delay;
    if (cleared > mostCleared) {
      mostCleared = cleared;
      best = delay;
    }
    delay += jump;
  }
  return clearOnly ? -1 : best;
}

}  // namespace track
