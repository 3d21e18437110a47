// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace track {

// Every periodic source of stalls a PC has repeats within 20 ms: the
// kernel's tick at 1,000, 500, 250, 200 or 100 Hz, a host's 10 ms timers,
// and the 3.333 ms of a 300 Hz tick, six of which make 20 ms. So the
// forecast is one pattern of stalls, the same in every 20 ms of the
// monotonic clock.
inline constexpr std::int64_t kStallCycle = 20'000'000;

// An edge due from `from` to `to` (ns into the cycle; `to` may pass its end)
// may find the processor taken: a stall that starts as the edge is written,
// or one that still runs at its deadline.
struct StallWindow {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// Where the periodic stalls fall in the cycle, as the signal has learnt
// them; windows in order, none overlapping another. Empty: nothing periodic
// worth dodging, or not learnt yet.
class StallForecast {
 public:
  static constexpr std::size_t kMostWindows = 64;

  // Keeps the windows in order and merges those that overlap. One past the
  // most is dropped.
  void Add(StallWindow window);

  // `edge` itself when an edge due then is clear of every window, otherwise
  // the first time after the window that holds it.
  std::int64_t ClearFrom(std::int64_t edge) const;
  bool Endangers(std::int64_t edge) const { return ClearFrom(edge) != edge; }

  bool empty() const { return count_ == 0; }
  std::span<const StallWindow> windows() const { return {windows_.data(), count_}; }

 private:
  std::array<StallWindow, kMostWindows> windows_{};
  std::size_t count_ = 0;
};

}  // namespace track
