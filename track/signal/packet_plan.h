// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dcc/packet_bits.h"
#include "track/machine/stall_forecast.h"

namespace track {

// An edge of a packet, by its place among the packet's edges (0 opens the
// first preamble one) and its time from that first edge at nominal halves.
// A stretch point is the edge that ends a zero half before ones inside the
// packet: the signal may stretch that half to move the ones that follow.
// A loose edge is one of the preamble ones before those a decoder wants: a
// stall may hold it up unharmed, but then every edge after it goes out
// that much later.
struct PlannedEdge {
  int index = 0;
  std::int64_t offset = 0;
  bool stretchPoint = false;
  bool loose = false;
};

// The edges of a packet that a stall must not hold up. An edge written late
// lengthens the half it ends: that spoils a one half, and a zero half
// before ones would carry the whole run off its plan. So: the edge that
// ends each one half, and each edge that ends a zero half before ones, from
// the first of the `needed` preamble ones a decoder wants to the end of the
// end bit, whose two halves a decoder reads like any one-bit's. The
// preamble ones before those are loose; a stall in a zero half that it
// leaves before the deadline harms nothing.
//
// The stretch points cut them into stretches: the first from the packet's
// first edge to the first stretch point, then one from each stretch point
// to the next.
class CriticalEdges {
 public:
  void Fill(const dcc::PacketBits& bits, int needed, std::int64_t oneHalf, std::int64_t zeroHalf);

  // In a burst the same packet follows at once: the last stretch of
  // `packet`, from the stretch point `index`, then the first stretch of
  // the next copy, whose preamble no zero half comes before.
  void FillBurstTail(const CriticalEdges& packet, int index);

  std::span<const PlannedEdge> all() const { return {edges_.data(), count_}; }
  // The stretch that begins at edge `index`, a stretch point; empty if none
  // does.
  std::span<const PlannedEdge> StretchFrom(int index) const;
  // The packet's last stretch point; -1 without one.
  int lastStretchPoint() const { return lastStretchPoint_; }

  static constexpr std::size_t kMostEdges = 1'280;

 private:
  void Add(PlannedEdge edge);

  std::array<PlannedEdge, kMostEdges> edges_{};
  std::size_t count_ = 0;
  int edgeCount_ = 0;        // all the packet's edges, critical or not
  std::int64_t length_ = 0;  // from the first edge to the one after the end bit
  int lastStretchPoint_ = -1;
};

// The least delay, at most `most`, of the first of `edges` from `earliest`,
// such that no window of the forecast holds up any of them but the loose
// ones, whatever the lateness a window on those passes on, given that each
// later stretch may be delayed by up to `stretchMost` more at its stretch
// point, as little as it takes. When no delay up to `most` works: the one
// that clears the most stretches, or -1 if `clearOnly`. 0 without a
// forecast.
//
// Worked out in a zero half, before its deadline: no allocation, a few
// tens of µs at most.
std::int64_t PlanDelay(const StallForecast& forecast, std::span<const PlannedEdge> edges,
                       std::int64_t earliest, std::int64_t most, std::int64_t stretchMost,
                       bool clearOnly = false);

}  // namespace track
