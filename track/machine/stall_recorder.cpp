// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_recorder.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "system/monotonic_clock.h"
#include "track/machine/memory_lock.h"

namespace track {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kProgressEvery = kNanosecondsPerSecond;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

void SleepFor(std::chrono::nanoseconds length) {
  const sys::MonotonicClock clock;
  clock.SleepUntil(clock.Now() + length.count());
}

// The spin itself, and what it does between readings when the time comes.
class Spin {
 public:
  Spin(std::int64_t length, const Progress& progress, RealtimeBreaks breaks)
      : length_(length), progress_(progress), breaks_(breaks) {
    const auto room = std::max<std::int64_t>(
        1024, length / kNanosecondsPerSecond * kRecordedStallsPerSecond + kRecordedStallsPerSecond);
    stalls_.assign(static_cast<std::size_t>(room), Stall{});  // every page written now
  }

  StallProfile Run() {
    const sys::MonotonicClock clock;
    const std::int64_t origin = clock.Now();
    const std::int64_t end = origin + length_;
    nextProgress_ = origin + kProgressEvery;
    nextBreak_ = breaks_.Needed() ? origin + (breaks_.every - breaks_.sleep).count() : kNever;
    std::int64_t aside = std::min(nextProgress_, nextBreak_);
    std::int64_t previous = origin;
    std::size_t count = 0;
    while (previous < end) {
      sys::SpinHint();
      const std::int64_t now = clock.Now();
      if (now - previous > kStallAtLeast) {
        if (count == stalls_.size()) break;
        stalls_[count++] = {previous - origin, now - previous};
      }
      previous = now;
      if (now >= aside) {
        StepAside(now, origin);
        aside = std::min(nextProgress_, nextBreak_);
        previous = clock.Now();
      }
    }
    const std::int64_t duration = std::min(previous, end) - origin;
    Tell(duration);
    stalls_.resize(count);
    stalls_.shrink_to_fit();
    return {std::move(stalls_), duration};
  }

 private:
  void StepAside(std::int64_t now, std::int64_t origin) {
    if (now >= nextBreak_) {
      SleepFor(breaks_.sleep);
      nextBreak_ = now + breaks_.every.count();
    }
    // The last call comes after the loop, at the very end.
    if (now >= nextProgress_ && now - origin < length_) {
      Tell(now - origin);
      nextProgress_ += kProgressEvery;
    }
  }

  void Tell(std::int64_t elapsed) const {
    if (progress_) progress_(std::chrono::nanoseconds(elapsed), std::chrono::nanoseconds(length_));
  }

  std::int64_t length_;
  const Progress& progress_;
  RealtimeBreaks breaks_;
  std::vector<Stall> stalls_;
  std::int64_t nextProgress_ = 0;
  std::int64_t nextBreak_ = 0;
};

}  // namespace

StallProfile RecordStalls(std::chrono::nanoseconds length, const Progress& progress,
                          const RecordingPlace& place) {
  LockMemoryOnce();
  TouchStack();
  const PinnedRun pinned(place.processor);
  std::optional<RealtimeRun> realtime;
  if (place.realtime) realtime.emplace();
  RealtimeBreaks breaks;
  if (realtime && realtime->granted())
    breaks = place.breaks ? *place.breaks : BreaksFor(ReadRealtimeThrottle());
  Spin spin(length.count(), progress, breaks);
  return spin.Run();
}

}  // namespace track
