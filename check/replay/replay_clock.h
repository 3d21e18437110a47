// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "track/machine/stall_profile.h"

namespace replay {

// A machine's recorded stalls played again: time for the clock-timed signal
// that advances only as the signal asks, by what a clock reading, a spin
// hint and a port write cost, and that jumps by a stall's length when it
// passes the stall's start, as the machine did. Time starts where the
// recording did, so the stalls keep their places in the 20 ms cycle, and
// the same signal, learner and planner run on it as on the machine, the
// same way every time. A recording `duration` long (a whole number of
// 20 ms, so its sources keep their places) plays again from its start when
// it ends; one of duration 0 plays once.
class ReplayTime {
 public:
  explicit ReplayTime(std::span<const track::Stall> stalls, std::int64_t duration = 0)
      : stalls_(stalls), duration_(duration) {}

  std::int64_t Read() {
    Advance(kReadCost);
    return now_;
  }
  void Advance(std::int64_t by) {
    std::int64_t target = now_ + by;
    for (;;) {
      if (next_ == stalls_.size()) {
        if (duration_ <= 0 || stalls_.empty()) break;
        next_ = 0;
        played_ += duration_;
      }
      const std::int64_t start = played_ + stalls_[next_].start;
      if (start > target) break;
      if (start >= now_) target += stalls_[next_].length;
      ++next_;
    }
    now_ = target;
  }
  std::int64_t now() const { return now_; }

  static constexpr std::int64_t kReadCost = 30;
  static constexpr std::int64_t kPauseCost = 40;
  static constexpr std::int64_t kWriteCost = 1'000;

 private:
  std::span<const track::Stall> stalls_;
  std::int64_t duration_;
  std::int64_t played_ = 0;  // the start of the present playing
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
};

struct ReplayClock {
  ReplayTime* time = nullptr;
  std::int64_t Now() const { return time->Read(); }
  void Pause() const { time->Advance(ReplayTime::kPauseCost); }
  void SleepUntil(std::int64_t until) const {
    if (until > time->now()) time->Advance(until - time->now());
  }
};

}  // namespace replay
