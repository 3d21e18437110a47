// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace track {

// The machine's periodic interruptions (the timer tick, mostly) as the
// clock-timed signal has seen them: a tick is due at phase + k × period and
// holds the processor for about `length`. A period of 0: nothing periodic
// worth dodging.
struct TickForecast {
  std::int64_t period = 0;  // all times in ns on the monotonic clock
  std::int64_t phase = 0;
  std::int64_t length = 0;
};

// An edge that ends a one half is in danger when a tick is due from 1 µs
// after it (the tick would hold up the write itself) to `length` before it
// (the tick would still be running at its deadline).
inline constexpr std::int64_t kDangerAfterEdge = 1'000;
inline constexpr std::int64_t kStretchStep = 500;

bool InDanger(const TickForecast& forecast, std::int64_t edge);

// The least stretch, in steps of 0.5 µs and at most `most`, of a zero half
// due to end at `zeroEnd`, so that none of the `oneHalves` edges that follow
// it, one every `oneHalf`, is in danger. The edge that ends the zero half is
// kept clear too: held up, it would restart the schedule and carry the whole
// run off its plan. 0 without a forecast. When no stretch tried clears them
// all, the one that leaves the fewest.
std::int64_t PlanStretch(const TickForecast& forecast, std::int64_t zeroEnd, std::int64_t oneHalf,
                         int oneHalves, std::int64_t most);

// Learns the ticks from the gaps the signal sees while it spins: a jump of
// more than 8 µs between two clock readings. It keeps the last 64 of the
// last half second, so it follows a tick that drifts and forgets one that
// stops. Note is on the timing path: a store in a ring, nothing more; the
// forecast is worked out when asked for, and only when gaps came in.
class TickLearner {
 public:
  static constexpr std::int64_t kGapAtLeast = 8'000;

  void Note(std::int64_t start, std::int64_t length) {
    gaps_[noted_ % kKept] = {start, length};
    ++noted_;
  }
  TickForecast Forecast(std::int64_t now);
  void Forget() { noted_ = 0; }

  static constexpr std::size_t kKept = 64;

 private:
  struct Gap {
    std::int64_t start = 0;
    std::int64_t length = 0;
  };
  TickForecast Work(std::int64_t now) const;

  std::array<Gap, kKept> gaps_{};
  std::size_t noted_ = 0;
  std::size_t forecastAt_ = 0;  // gaps noted when the forecast was worked out
  std::int64_t forecastTime_ = 0;
  TickForecast forecast_;
};

}  // namespace track
