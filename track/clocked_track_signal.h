// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <time.h>

#include <cstdint>

#include "track/delay.h"
#include "track/half_limits.h"
#include "track/memory_lock.h"
#include "track/packet_bits.h"
#include "track/signal.h"
#include "track/tick_planner.h"
#include "track/track_port.h"

namespace track {

// The monotonic clock in ns. glibc reads it in the vDSO: no system call.
struct MonotonicClock {
  std::int64_t Now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }
};

// A one half: 1 / (2 × 8,700 Hz), what the calibration aims q1 at; a zero
// half three times that.
inline constexpr std::int64_t kClockedOneHalf = 57'471;
inline constexpr std::int64_t kClockedZeroHalf = 3 * kClockedOneHalf;

// An edge more than this after its deadline restarts the schedule from it.
// A port write takes up to 1.5 µs on a real port, so an edge on time reads
// at most that late; beyond 2 µs the machine took the processor away. A
// smaller lateness is left to the schedule: the next half comes out at most
// 2 µs short, still well inside a decoder's limits.
inline constexpr std::int64_t kLateEdge = 2'000;

// The DCC signal timed by the clock: every edge is written when the
// monotonic clock reaches its deadline, spinning with the processor's hint
// until then, and deadlines advance by the nominal half, so the work done
// between two edges comes out of the wait, not on top of it. The clock is
// read again after each write: an edge that went out late restarts the
// schedule from itself, so no later half is ever cut short to catch up.
//
// Where the caller's work goes. A packet ends by writing, at its end bit's
// deadline, the 2 that starts the next bit, so it knows its verdict when it
// returns; the work after it runs in that next bit's first half, whose
// length the next call sets: a zero half (a gap) stretches to take up to
// 9,900 µs of work unharmed, a one half (the next packet of a burst) leaves
// only its 57 µs. A gap ends in the second half of its last zero-bit, so
// work after a gap stretches a zero half. After WriteLines the line holds
// still and the next call starts a new schedule.
//
// Before each run of one halves the zero half in front of it is stretched,
// as little as it takes, so that no edge ending a one half falls where the
// machine's tick is due (see TickLearner, PlanStretch).
//
// A packet is spoilt when one of its bits, by the clock readings around its
// edges, may be one a decoder rejects; SendPacket then answers false.
// Clock is MonotonicClock in the program and a model clock in the tests.
template <typename Clock>
class BasicClockedTrackSignal final : public Signal {
 public:
  explicit BasicClockedTrackSignal(TrackPort& port, Clock clock = {})
      : port_(port), clock_(clock) {}

  // Also runs once through what the timing path calls (the clock's page,
  // the planner's code, the stack), so that its first use in a half takes
  // no fault.
  void Start(const Timing&) override {
    LockMemoryOnce();
    TouchStack();
    ticks_.Forecast(clock_.Now());
    PlanStretch({1'000'000, 0, 27'000}, clock_.Now(), kClockedOneHalf, 2, kClockedZeroHalf);
    spoilt_ = 0;
    stretches_ = 0;
    state_ = State::kFresh;
  }

  bool SendPacket(int preamble, std::span<const BitCells> bytes) override {
    const PacketBits bits(preamble, bytes);
    if (state_ != State::kOpenLow) {
      // The zero half before a preamble is stretched for it.
      const bool zeroBefore = state_ == State::kZeroHighPending;
      Edge(kSignalLow, kClockedZeroHalf, zeroBefore && bits.One(0) ? Stretch(bits, 0) : 0);
    }
    bool sound = true;
    for (int bit = 0; bit < bits.size(); ++bit) {
      const bool one = bits.One(bit);
      const std::int64_t half = one ? kClockedOneHalf : kClockedZeroHalf;
      const HalfSpan first = Edge(kSignalHigh, half, 0);
      const bool onesNext = !one && bit + 1 < bits.size() && bits.One(bit + 1);
      const HalfSpan second = Edge(kSignalLow, half, onesNext ? Stretch(bits, bit + 1) : 0);
      sound = sound && (one ? OneBitSound(first, second) : ZeroBitSound(first, second));
    }
    state_ = State::kOpenLow;
    if (!sound) ++spoilt_;
    return sound;
  }

  void SendGap(int zeroBits) override {
    if (zeroBits <= 0) return;
    for (int bit = 0; bit < zeroBits; ++bit) {
      if (state_ != State::kOpenLow) Edge(kSignalLow, kClockedZeroHalf, 0);
      Edge(kSignalHigh, kClockedZeroHalf, 0);
      state_ = State::kZeroHighPending;
    }
  }

  // A zero half under way is finished first, so the write ends it whole.
  void WriteLines(std::uint8_t value) override {
    if (state_ == State::kZeroHighPending) SpinUntil(base_ + kClockedZeroHalf);
    port_.WriteLines(value);
    state_ = State::kFresh;
  }

  bool NeedsDelayCount() const override { return false; }
  std::int64_t spoiltPackets() const override { return spoilt_; }

  // For the benchmark: the same signal without dodging the tick.
  void SetPlanning(bool on) { planning_ = on; }
  std::int64_t stretches() const { return stretches_; }
  Clock& clock() { return clock_; }

 private:
  enum class State {
    kFresh,            // nothing under way: the next edge goes out at once
    kOpenLow,          // a bit's first half under way, its kind left to the next call
    kZeroHighPending,  // the second half of a zero-bit under way
  };

  // Writes `value` when the half under way (nominally `half`, plus
  // `stretch`) is over and answers how long that half lasted.
  HalfSpan Edge(std::uint8_t value, std::int64_t half, std::int64_t stretch) {
    const bool fresh = state_ == State::kFresh;
    const std::int64_t deadline = base_ + half + stretch;
    const std::int64_t before = fresh ? clock_.Now() : SpinUntil(deadline);
    port_.WriteLines(value);
    const std::int64_t after = clock_.Now();
    if (after - before > TickLearner::kGapAtLeast) ticks_.Note(before, after - before);
    const EdgeTime edge{before, after};
    const HalfSpan span = SpanBetween(last_, edge);
    base_ = fresh || after - deadline > kLateEdge ? after : deadline;
    last_ = edge;
    if (fresh) state_ = State::kOpenLow;
    return span;
  }

  // The last reading, the first at or past the deadline.
  std::int64_t SpinUntil(std::int64_t deadline) {
    std::int64_t previous = clock_.Now();
    while (previous < deadline) {
      SpinHint();
      const std::int64_t now = clock_.Now();
      if (now - previous > TickLearner::kGapAtLeast) ticks_.Note(previous, now - previous);
      previous = now;
    }
    return previous;
  }

  // The stretch of the zero half under way for the run of ones from `bit`.
  std::int64_t Stretch(const PacketBits& bits, int bit) {
    if (!planning_) return 0;
    const TickForecast forecast = ticks_.Forecast(base_);
    const std::int64_t stretch = PlanStretch(forecast, base_ + kClockedZeroHalf, kClockedOneHalf,
                                             2 * bits.OnesFrom(bit), kClockedZeroHalf);
    if (stretch > 0) ++stretches_;
    return stretch;
  }

  TrackPort& port_;
  Clock clock_;
  TickLearner ticks_;
  State state_ = State::kFresh;
  std::int64_t base_ = 0;  // where the schedule puts the last edge
  EdgeTime last_;
  std::int64_t spoilt_ = 0;
  std::int64_t stretches_ = 0;
  bool planning_ = true;
};

using ClockedTrackSignal = BasicClockedTrackSignal<MonotonicClock>;
extern template class BasicClockedTrackSignal<MonotonicClock>;

}  // namespace track
