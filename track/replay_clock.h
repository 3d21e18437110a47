// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "track/stall_learner.h"

namespace track {

// A machine's recorded stalls played again: time for the clock-timed signal
// that advances only as the signal asks, by what a clock reading, a spin
// hint and a port write cost, and that jumps by a stall's length when it
// passes the stall's start, as the machine did. Time starts where the
// recording did, so the stalls keep their places in the 20 ms cycle, and
// the same signal, learner and planner run on it as on the machine, the
// same way every time.
class ReplayTime {
 public:
  explicit ReplayTime(std::span<const Gap> stalls) : stalls_(stalls) {}

  std::int64_t Read() {
    Advance(kReadCost);
    return now_;
  }
  void Advance(std::int64_t by) {
    std::int64_t target = now_ + by;
    while (next_ < stalls_.size() && stalls_[next_].start <= target) {
      if (stalls_[next_].start >= now_) target += stalls_[next_].length;
      ++next_;
    }
    now_ = target;
  }
  std::int64_t now() const { return now_; }

  static constexpr std::int64_t kReadCost = 30;
  static constexpr std::int64_t kPauseCost = 40;
  static constexpr std::int64_t kWriteCost = 1'000;

 private:
  std::span<const Gap> stalls_;
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
};

struct ReplayClock {
  ReplayTime* time = nullptr;
  std::int64_t Now() const { return time->Read(); }
  void Pause() const { time->Advance(ReplayTime::kPauseCost); }
};

}  // namespace track
