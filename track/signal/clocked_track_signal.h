// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "dcc/packet_bits.h"
#include "dcc/preambles.h"
#include "dcc/service_packets.h"
#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/machine/memory_lock.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_learner.h"
#include "track/port/track_port.h"
#include "track/signal/delay.h"
#include "track/signal/half_limits.h"
#include "track/signal/packet_plan.h"
#include "track/signal/signal.h"

namespace track {

// An edge more than this after its deadline restarts the schedule from it.
// A port write takes up to 1.5 µs on a real port, so an edge on time reads
// at most that late; beyond 2 µs the machine took the processor away. A
// smaller lateness is left to the schedule: the next half comes out at most
// 2 µs short, still well inside a decoder's limits.
inline constexpr std::int64_t kLateEdge = 2'000;

// Lateness is made up in the zero halves that follow, down to this length,
// a margin above the 90 µs a decoder takes.
inline constexpr std::int64_t kShortestZeroHalf = 95'000;

// How long a packet may wait, in the zero half before its preamble, for a
// start that keeps every forecast stall off its critical edges; the zero
// half stays well inside the 9,900 µs a command station may stretch it to.
inline constexpr std::int64_t kMostPacketDelay = 8'000'000;
inline constexpr std::int64_t kLongestPlannedZeroHalf = 9'000'000;
// How much longer a packet may wait for a start that keeps its whole
// preamble clear, beyond the one that keeps the ones a decoder wants clear.
inline constexpr std::int64_t kMostForWholePreamble = 1'000'000;

// How far a zero half before ones inside a packet may be stretched to move
// the ones after it clear of a stall.
inline constexpr std::int64_t kMostStretchInPacket = 1'000'000;
// The last of them in a packet of a burst, planned for the next preamble
// too, may take longer.
inline constexpr std::int64_t kMostBurstStretch = 2'500'000;

// How long a run with no fresh forecast watches the machine before its
// first bit.
inline constexpr std::int64_t kFirstWatch = 300'000'000;

// When a real-time run rests (RealtimeBreaks). Before a packet, in the
// zero half stretched for its start, once it comes within kRestEarly of the
// longest it may go without: the plan then starts from the end of the
// rest, so packets keep a steady rhythm the plans can follow. In a burst,
// where no zero half comes before a packet, the same in a zero half of a
// packet with two more zero-bits after it; in a long gap, once the rest is
// overdue. It wakes
// before the deadline of the zero half it rests in, to spin the rest of
// it: by kWakeAhead in a gap or a burst, by kWakeBeforePacket before a
// packet's first edge, which a late wake would take off its plan (a
// real-time thread here wakes 80 µs late at the median, 150 µs at the 99th
// percentile, 600 µs at worst).
inline constexpr std::int64_t kRestEarly = 4'000'000;
inline constexpr std::int64_t kWakeAhead = 150'000;
inline constexpr std::int64_t kWakeBeforePacket = 400'000;
inline constexpr int kZerosAfterRest = 2;
// A packet whose first zero half a rest may take comes later than
// kRestEarly (a long preamble, then ones) rests before it that much earlier,
// and this much more, for the plan's delay and a late wake.
inline constexpr std::int64_t kRestLookAhead = 1'000'000;

// The acknowledgement line, while someone listens, is read as the signal
// spins toward an edge at least kReadAhead away: in a zero half once the
// last reading is kReadEvery old, so at the start of each and on through a
// stretched one; in a run of ones only once it is kReadEveryInOnes old, at
// the start of a one half, so that a long preamble hides no more than a
// third of a millisecond of the line.
inline constexpr std::int64_t kReadAhead = 20'000;
inline constexpr std::int64_t kReadEvery = 150'000;
inline constexpr std::int64_t kReadEveryInOnes = 300'000;

// The time the plan itself takes, between the clock reading it starts from
// and the spin to its deadline.
inline constexpr std::int64_t kPlanningTime = 5'000;

// The DCC signal timed by the clock: every edge is written when the
// monotonic clock reaches its deadline, spinning with the processor's hint
// until then, and deadlines advance by the nominal half, so the work done
// between two edges comes out of the wait, not on top of it. The clock is
// read again after each write: an edge that went out late restarts the
// schedule from itself, so no half is ever cut short to catch up but a
// zero half, which takes the lateness back down to 95 µs and so brings the
// edges after it back to their plan.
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
// Planning. The signal learns where the machine's periodic stalls fall
// (StallLearner) from the gaps it sees while it spins. Before each packet,
// the zero half in front of its preamble is stretched, as little as it
// takes and by 8 ms at most, so that no forecast stall falls on an edge a
// decoder needs (CriticalEdges, PlanDelay), counting on each zero half
// before ones inside the packet to stretch by up to 1 ms where that moves
// the ones after it clear; each of those zero halves is then planned again
// as it comes, for the ones it leads to. The plans are worked out inside those
// zero halves; the spin stays a clock reading and a compare.
//
// Keeping the processor. On the machine's clock, a run takes real-time
// priority where the user has the right (RealtimeRun) from its first bit
// until the line is held still, so that no other program takes the
// processor away for milliseconds. On a machine with an isolated processor
// (isolcpus), the signal is held there from Start to Finish
// (SignalProcessor), so that what it learns of the stalls is learnt where
// it sends. A real-time thread that never sleeps is stopped by the kernel's
// throttle; so the run rests, a millisecond every 11 to 15 ms
// (RealtimeBreaks), inside a zero half it stretches for that:
// the one before a packet, planned with the rest in it, or, where no packet
// comes for long, one of a gap or of a burst's packets with zero-bits after
// it before any one.
//
// Listening. While an AckListening has a reader set (ReadLineWhileSending),
// the spin toward each edge reads the line too, where that leaves the edge
// its deadline (kReadAhead), so a decoder's answer is heard through the
// packets as well as the gaps. Service mode also bounds how long the
// planner may hold a packet back (LimitPacketDelay), since a decoder that
// waits 20 ms for a packet leaves service mode.
//
// A packet is spoilt when, by the clock readings around its edges, a
// decoder may reject it: a bit from its start bit to its end bit, both
// halves of that one included, out of a decoder's limits, or fewer good
// ones in a row before the start bit than its kind wants. SendPacket then
// answers false.
// Clock is MonotonicClock in the program, the replay's clock on a recorded
// machine and a model clock in the tests.
template <sys::SpinClock Clock>
class BasicClockedTrackSignal final : public Signal {
 public:
  explicit BasicClockedTrackSignal(TrackPort& port, Clock clock = {})
      : port_(port), clock_(clock) {}

  // Also runs once through what the timing path calls (the clock's page,
  // the planner's code, the stack), so that its first use in a half takes
  // no fault. Without a forecast still fresh from a run before, it first
  // watches the machine for a moment, the line still, so that even the
  // first packets are planned.
  void Start(const Timing&) override {
    LetProcessorGo();
    if constexpr (requires { Clock::kMachine; }) pinned_.emplace(SignalProcessor());
    LockMemoryOnce();
    TouchStack();
    WarmPlanner();
    const std::int64_t now = clock_.Now();
    learner_.Restart(now);
    learner_.Forecast(now);
    if (planning_ && !learner_.Learnt()) {
      SpinUntil(now + kFirstWatch);
      learner_.Forecast(clock_.Now());
    }
    spoilt_ = 0;
    delayed_ = 0;
    owed_ = 0;
    state_ = State::kFresh;
  }

  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override {
    delayLeft_ = packetDelayLimit_;
    const dcc::PacketBits bits(preamble, bytes);
    const int needed = PreambleNeeded(bytes);
    critical_.Fill(bits, needed, kOneHalf, kZeroHalf);
    // Only a packet has a plan to come back to.
    owed_ = 0;
    inPacket_ = true;
    const bool inBurst = state_ == State::kOpenLow;
    if (state_ == State::kZeroHighPending) {
      Edge(kSignalLow, PacketStart(bits, needed));
    } else if (state_ == State::kFresh) {
      TakeProcessor();
      Edge(kSignalLow, 0);
    }
    int goodOnes = 0;  // in a row, before the start bit
    bool sound = true;
    const int size = bits.size();
    for (int bit = 0; bit < size; ++bit) {
      const bool one = bits.One(bit);
      const std::int64_t firstEnd = HalfDeadline(one);
      const bool restHere = !one && bits.ZerosFrom(bit) >= kZerosAfterRest + 1;
      const HalfSpan first = Edge(
          kSignalHigh, restHere ? Rested(firstEnd, breaks_.every.count() - kRestEarly) : firstEnd);
      const bool onesNext = !one && bit + 1 < size && bits.One(bit + 1);
      const std::int64_t end = HalfDeadline(one);
      const HalfSpan second =
          Edge(kSignalLow, onesNext ? Replanned(2 * bit + 2, end, inBurst) : end);
      if (bit < preamble) {
        goodOnes = OneBitSound(first, second) ? goodOnes + 1 : 0;
      } else if (bit == preamble) {
        sound = goodOnes >= needed && ZeroBitSound(first, second);
      } else {
        sound = sound && (one ? OneBitSound(first, second) : ZeroBitSound(first, second));
      }
    }
    state_ = State::kOpenLow;
    inPacket_ = false;
    owed_ = 0;
    if (!sound) ++spoilt_;
    return sound;
  }

  // The last zero half of a gap is left unrested: the next packet's plan
  // is made in it.
  void SendGap(int zeroBits) override {
    if (zeroBits <= 0) return;
    if (state_ == State::kFresh) TakeProcessor();
    for (int bit = 0; bit < zeroBits; ++bit) {
      if (state_ != State::kOpenLow) Edge(kSignalLow, HalfDeadline(false));
      const std::int64_t end = HalfDeadline(false);
      Edge(kSignalHigh,
           bit + kZerosAfterRest < zeroBits ? Rested(end, breaks_.every.count()) : end);
      state_ = State::kZeroHighPending;
    }
  }

  // A zero half under way is finished first, so the write ends it whole.
  // The line then holds still, and the processor goes back to the others.
  void WriteLines(std::uint8_t value) override {
    if (state_ == State::kZeroHighPending) SpinUntil(base_ + kZeroHalf);
    port_.WriteLines(value);
    state_ = State::kFresh;
    LetProcessorGo();
  }

  bool NeedsDelayCount() const override { return false; }
  std::int64_t spoiltPackets() const override { return spoilt_; }
  void ReadLineWhileSending(LineReader* reader) override { reader_ = reader; }
  void LimitPacketDelay(std::int64_t most) override { packetDelayLimit_ = most; }
  void Finish() override {
    LetProcessorGo();
    pinned_.reset();
  }

  // For the benchmark: the same signal without dodging the stalls.
  void SetPlanning(bool on) { planning_ = on; }
  // Rests as a real-time run takes them, on a model clock too.
  void SetBreaks(RealtimeBreaks breaks) { breaks_ = breaks; }
  // How much longer the planning made the run, ns.
  std::int64_t delayed() const { return delayed_; }
  Clock& clock() { return clock_; }

 private:
  enum class State {
    kFresh,            // nothing under way: the next edge goes out at once
    kOpenLow,          // a bit's first half under way, its kind left to the next call
    kZeroHighPending,  // the second half of a zero-bit under way
  };

  // Writes `value` at `deadline` (at once on a fresh schedule) and answers
  // how long the half it ends lasted.
  HalfSpan Edge(std::uint8_t value, std::int64_t deadline) {
    const bool fresh = state_ == State::kFresh;
    const std::int64_t before = fresh ? clock_.Now() : SpinUntil(deadline);
    port_.WriteLines(value);
    const std::int64_t after = clock_.Now();
    if (after - before > StallLearner::kGapAtLeast) learner_.Note(before, after - before);
    const EdgeTime edge{before, after};
    const HalfSpan span = SpanBetween(last_, edge);
    if (fresh) {
      base_ = after;
      owed_ = 0;
      restStart_ = after;
      state_ = State::kOpenLow;
    } else if (after - deadline > kLateEdge) {
      if (inPacket_) owed_ += after - deadline;
      base_ = after;
    } else {
      base_ = deadline;
    }
    last_ = edge;
    return span;
  }

  // The deadline of the half that starts at base_: a one half whole, a zero
  // half less what lateness it can take back.
  std::int64_t HalfDeadline(bool one) {
    if (one) return base_ + kOneHalf;
    const std::int64_t takenBack = std::min(owed_, kZeroHalf - kShortestZeroHalf);
    owed_ -= takenBack;
    return base_ + kZeroHalf - takenBack;
  }

  // The last reading, the first at or past the deadline.
  std::int64_t SpinUntil(std::int64_t deadline) {
    std::int64_t previous = clock_.Now();
    while (previous < deadline) {
      if (reader_ != nullptr && ReadingDue(previous, deadline)) previous = ReadLine();
      clock_.Pause();
      const std::int64_t now = clock_.Now();
      if (now - previous > StallLearner::kGapAtLeast) learner_.Note(previous, now - previous);
      previous = now;
    }
    return previous;
  }

  bool ReadingDue(std::int64_t now, std::int64_t deadline) const {
    const std::int64_t left = deadline - now;
    return left >= kReadAhead &&
           now - lastReading_ >= (left > kOneHalf ? kReadEvery : kReadEveryInOnes);
  }

  // The reading's own time is not taken for a stall.
  std::int64_t ReadLine() {
    reader_->ReadLine();
    lastReading_ = clock_.Now();
    return lastReading_;
  }

  // The end of the zero half before a preamble: the first start from its
  // deadline on that keeps every forecast stall off the packet's critical
  // edges. The caller's work may already have run past the deadline.
  //
  // A stall in the preamble ones before those a decoder wants spoils
  // nothing itself, but the edge it holds up takes every later edge off the
  // plan; so the plan first looks for a start that keeps the whole preamble
  // clear, then one that keeps the ones a decoder wants clear whatever a
  // stall before them does, and, failing both, the best start by the
  // forecast without its margin.
  std::int64_t PacketStart(const dcc::PacketBits& bits, int needed) {
    const std::int64_t deadline = HalfDeadline(false);
    const bool rest =
        RestDue(breaks_.every.count() - std::max(kRestEarly, FirstRestIn(bits) + kRestLookAhead));
    if (!planning_) return rest ? RestUntil(deadline, kWakeBeforePacket) : deadline;
    const StallForecast& forecast = learner_.Forecast(clock_.Now());
    const std::int64_t now = clock_.Now();
    const std::int64_t earliest = std::max(
        deadline, now + kPlanningTime + (rest ? breaks_.sleep.count() + kWakeBeforePacket : 0));
    const std::int64_t most = std::min(
        std::clamp(base_ + kLongestPlannedZeroHalf - earliest, std::int64_t{0}, kMostPacketDelay),
        delayLeft_);
    std::int64_t delay =
        PlanDelay(forecast, critical_.all(), earliest, most, kMostStretchInPacket, true);
    const int preamble = bits.OnesFrom(0);
    if (preamble > needed) {
      critical_.Fill(bits, preamble, kOneHalf, kZeroHalf);
      const std::int64_t wholePreamble =
          PlanDelay(forecast, critical_.all(), earliest,
                    delay < 0 ? most : std::min(most, delay + kMostForWholePreamble),
                    kMostStretchInPacket, true);
      critical_.Fill(bits, needed, kOneHalf, kZeroHalf);
      if (wholePreamble >= 0) delay = wholePreamble;
    }
    if (delay < 0) {
      delay = PlanDelay(learner_.tight(), critical_.all(), earliest, most, kMostStretchInPacket);
    }
    delayed_ += earliest + delay - deadline;
    delayLeft_ -= delay;
    if (rest) RestUntil(earliest + delay, kWakeBeforePacket);
    return earliest + delay;
  }

  // How far into a packet, at nominal halves, the first zero half comes that
  // a rest may take (one with two more zero-bits after its own).
  static std::int64_t FirstRestIn(const dcc::PacketBits& bits) {
    std::int64_t offset = 0;
    for (int bit = 0; bit < bits.size(); ++bit) {
      const bool one = bits.One(bit);
      if (!one && bits.ZerosFrom(bit) >= kZerosAfterRest + 1) return offset;
      offset += 2 * (one ? kOneHalf : kZeroHalf);
    }
    return offset;
  }

  // The end of a zero half before ones inside a packet, planned again for
  // the stretch of the packet's edges from `edge` on. In a burst, the last
  // of these is the only place left to plan the next packet's preamble, so
  // it is planned for that too where it can be.
  std::int64_t Replanned(int edge, std::int64_t deadline, bool inBurst) {
    if (!planning_) return deadline;
    const auto stretch = critical_.StretchFrom(edge);
    if (stretch.empty()) return deadline;
    const StallForecast& forecast = learner_.Forecast(base_);
    const std::int64_t earliest = deadline;
    std::int64_t delay = -1;
    if (inBurst && edge == critical_.lastStretchPoint()) {
      tail_.FillBurstTail(critical_, edge);
      delay = PlanDelay(forecast, tail_.all(), earliest, std::min(kMostBurstStretch, delayLeft_), 0,
                        true);
    }
    if (delay < 0)
      delay = PlanDelay(forecast, stretch, earliest, std::min(kMostStretchInPacket, delayLeft_), 0);
    delayed_ += earliest + delay - deadline;
    delayLeft_ -= delay;
    return earliest + delay;
  }

  // Real-time priority for the run now starting, on the machine's clock,
  // with the rests it then needs.
  void TakeProcessor() {
    if constexpr (requires { Clock::kMachine; }) {
      realtime_.emplace();
      if (realtime_->granted()) breaks_ = BreaksFor(Throttle());
    }
  }

  void LetProcessorGo() { realtime_.reset(); }

  static RealtimeThrottle Throttle() {
    try {
      return ReadRealtimeThrottle();
    } catch (const std::exception&) {
      return {};  // the kernel's default
    }
  }

  // Whether a real-time run has gone `since` without a rest.
  bool RestDue(std::int64_t since) {
    return breaks_.Needed() && clock_.Now() - restStart_ >= since;
  }

  // The deadline of a zero half in a gap or a packet, stretched and slept
  // in when the run went `since` without a rest.
  std::int64_t Rested(std::int64_t deadline, std::int64_t since) {
    return RestDue(since) ? RestUntil(deadline, kWakeAhead) : deadline;
  }

  // Sleeps for a rest, at least breaks_.sleep, waking `wakeAhead` before
  // `deadline` (or later, if the rest needs it); answers the deadline the
  // zero half then keeps.
  std::int64_t RestUntil(std::int64_t deadline, std::int64_t wakeAhead) {
    const std::int64_t now = clock_.Now();
    restStart_ = now;
    const std::int64_t wake = std::max(deadline - wakeAhead, now + breaks_.sleep.count());
    clock_.SleepUntil(wake);
    learner_.NoteUnwatched(now, clock_.Now());
    return std::max(deadline, wake + wakeAhead);
  }

  // A plan on a made-up forecast, so that the planner's code and data are
  // in place before the first bit.
  void WarmPlanner() {
    StallForecast forecast;
    forecast.Add({0, 30'000});
    const std::array<dcc::BitCells, 3> bytes{};
    critical_.Fill(dcc::PacketBits(dcc::kPreambleBits, bytes), dcc::kPreambleBits, kOneHalf,
                   kZeroHalf);
    (void)PlanDelay(forecast, critical_.all(), 0, kMostPacketDelay, kMostStretchInPacket);
  }

  static int PreambleNeeded(std::span<const dcc::BitCells> bytes) {
    std::array<std::uint8_t, 4> values{};
    if (bytes.size() > values.size()) return dcc::kPreambleNeeded;
    for (std::size_t i = 0; i < bytes.size(); ++i) values[i] = dcc::ByteOnTrack(bytes[i]);
    return dcc::PreambleNeeded(std::span(values).first(bytes.size()));
  }

  TrackPort& port_;
  Clock clock_;
  StallLearner learner_;
  CriticalEdges critical_;
  CriticalEdges tail_;  // of a packet in a burst, and the head of the next
  State state_ = State::kFresh;
  std::int64_t base_ = 0;  // where the schedule puts the last edge
  std::int64_t owed_ = 0;  // lateness the packet's zero halves have yet to take back
  bool inPacket_ = false;
  EdgeTime last_;
  std::int64_t spoilt_ = 0;
  std::int64_t delayed_ = 0;
  bool planning_ = true;
  std::optional<PinnedRun> pinned_;
  std::optional<RealtimeRun> realtime_;
  RealtimeBreaks breaks_;
  std::int64_t restStart_ = 0;
  LineReader* reader_ = nullptr;
  std::int64_t lastReading_ = 0;
  std::int64_t packetDelayLimit_ = kNoPacketDelayLimit;
  std::int64_t delayLeft_ = kNoPacketDelayLimit;  // of the packet under way
};

using ClockedTrackSignal = BasicClockedTrackSignal<sys::MonotonicClock>;
extern template class BasicClockedTrackSignal<sys::MonotonicClock>;

}  // namespace track
