// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/port/track_port.h"
#include "track/serial/half_bit_encoder.h"
#include "track/serial/serial_port.h"
#include "track/serial/uart_wire.h"
#include "track/signal/signal.h"
#include "track/trace/trace.h"

namespace track::serial {

// The writer writes the next packet once no more than this is queued.
inline constexpr std::int64_t kQueuedAtLeast = 20'000'000;
// A machine that once woke the writer late may do it again: from then on
// the writer keeps that much more queued, and a little over, up to this,
// so that a key still reaches the rails within 100 ms.
inline constexpr std::int64_t kMostQueuedAtLeast = 60'000'000;
inline constexpr std::int64_t kLateOver = 5'000'000;
// How long the writer sleeps at a time while it waits: the line is read
// after each step.
inline constexpr std::int64_t kWriterStep = 1'000'000;
// What one write of the lines with the track off stands for: the time a
// parallel-port write takes, so that a power cut made of a million writes
// lasts a second here too.
inline constexpr std::int64_t kWriteStandsFor = 1'000;
// The zero-bits of one write while the signal only keeps the track fed.
inline constexpr int kZerosAStep = 4;

// The changes of TX and of the power the UART will make, kept with their
// wire times until those have passed and only then handed to the trace, so
// that the trace's times never go back, also around a cut. Room for far
// more than the queue ever holds is taken and touched at construction.
class WireChanges {
 public:
  WireChanges();
  void Add(Trace& trace, std::int64_t time, std::uint8_t lines);
  // Hands over every change due by `now`.
  void PassUntil(Trace& trace, std::int64_t now);
  // Forgets those not yet due: the bytes behind them were thrown away.
  void Clear() { tail_ = head_; }

 private:
  struct Change {
    std::int64_t time;
    std::uint8_t lines;
  };
  static constexpr std::uint64_t kRoom = std::uint64_t{1} << 13;
  std::unique_ptr<Change[]> ring_;
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
};

// The track signal on a serial line. Packets and zero-bits are encoded into
// 8N1 bytes (HalfBitEncoder) and handed to the device one packet a write,
// so that 20 to 30 ms of signal stay queued: the writer sleeps in short
// steps and writes again when the queue, as the rate and the writes say it
// stands, falls under 20 ms (the longest service-mode packet takes it to
// about 32 ms for a moment). A machine that wakes the writer later than its
// step gets a longer queue from then on, up to 60 ms, so that the same
// delay again leaves the line fed. The UART times every cell; no thread spins and
// no priority is needed. Power goes on once the first bytes are flowing, and
// off, through the port, after what is queued has left TX.
//
// Each change of TX goes into the trace, if any, at the time the UART puts
// it on the wire: the time its byte was handed over plus the queue ahead of
// it. Those times are computed, not measured.
//
// With the track off, a write of the lines that changes nothing costs no
// system call; it stands for kWriteStandsFor of the track held as it is,
// and the next change waits until the track has been held that long.
//
// Clock is MonotonicClock in the program and a model clock in the tests.
template <sys::SpinClock Clock>
class BasicSerialTrackSignal final : public Signal {
 public:
  // The rate the device made, asked for once the port is open.
  using RateOfDevice = std::function<UartRate()>;

  BasicSerialTrackSignal(TrackPort& port, SerialPort& serial, Clock clock = {})
      : BasicSerialTrackSignal(
            port, serial.device(), [&serial] { return serial.rate(); }, clock) {}
  // The port may be any door whose writes set the power line as SerialPort's
  // do; `device` is the one behind it.
  BasicSerialTrackSignal(TrackPort& port, SerialDevice& device, RateOfDevice rate, Clock clock = {})
      : port_(port), device_(device), rateOfDevice_(std::move(rate)), clock_(clock) {}

  void Start(const Timing&) override {
    underruns_ = 0;
    longestLate_ = 0;
    queuedAtLeast_ = kQueuedAtLeast;
  }
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override {
    encoder_.AddPacket(preamble, bytes);
    Hand(encoder_.TakeBytes());
    return true;
  }
  void SendGap(int zeroBits) override {
    if (zeroBits <= 0) return;
    encoder_.AddZeroBits(zeroBits);
    Hand(encoder_.TakeBytes());
  }
  // A cut waits until every bit handed over has left TX.
  void WriteLines(std::uint8_t value) override {
    if (Powered()) {
      if ((value & kTrackPowerLine) != 0) return;
      EndStream();
    } else if (port_.open() && value == port_.last()) {
      holdUntil_ += kWriteStandsFor;
      return;
    }
    Put(value);
  }
  bool NeedsDelayCount() const override { return false; }
  void ReadLineWhileSending(LineReader* reader) override { reader_ = reader; }

  // While set, a stream flows on TX with the power line left off: the
  // writer keeps its queue as ever, and no track is ever powered. For a
  // measure of the writer alone (quendra --check).
  void KeepTrackOff(bool off) { keepTrackOff_ = off; }

  // Times the queue ran dry while the track was powered, since Start.
  std::int64_t underruns() const override { return underruns_; }
  // The longest the writer came back past its 20 ms mark, since Start, ns.
  std::int64_t longestLate() const { return longestLate_; }
  // What the writer keeps queued at least, now: kQueuedAtLeast, or more
  // since the machine woke it late.
  std::int64_t queuedAtLeast() const { return queuedAtLeast_; }
  // When the end of every bit handed to the signal will have left TX: the
  // bits the encoder still holds go out behind the queue, or from now on
  // if it ran dry.
  std::int64_t WireEnd() const {
    return std::max(wire_.end(), clock_.Now()) + rate_.Nanoseconds(encoder_.heldCells());
  }
  // Whether the track is powered now: false before the first packet, after
  // a cut, and while the track is kept off.
  bool HasPower() { return Powered(); }
  // Keeps the track fed with zero-bits, the line read as they go, until the
  // clock, and so the wire, has reached `time`. With the track off it only
  // waits, reading the line.
  void SendZerosUntil(std::int64_t time) {
    for (std::int64_t now = clock_.Now(); now < time; now = clock_.Now()) {
      if (Powered()) {
        SendGap(kZerosAStep);
      } else {
        Step(std::min(time, now + kWriterStep));
      }
    }
  }

 private:
  // Whether the stream still has the power. A cut made through the port
  // itself (the ending of the program, an error) ends the stream too.
  bool Powered() {
    if (powered_ && !keepTrackOff_ && (port_.last() & kTrackPowerLine) == 0) {
      powered_ = false;
      encoder_.Reset();
      changes_.Clear();
    }
    return powered_;
  }

  void Hand(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!Powered()) return StartStream(bytes);
    WaitForRoom();
    Write(bytes);
  }

  // The writer is back: late past its mark, or even after the queue ran
  // dry. While a stream fills its queue the writer has no mark to be late
  // for.
  void WaitForRoom() {
    const std::int64_t mark = wire_.end() - queuedAtLeast_;
    std::int64_t now = clock_.Now();
    while (now < mark) {
      Step(std::min(mark, now + kWriterStep));
      now = clock_.Now();
    }
    if (filled_) NoteLate(now - mark);
    if (now >= wire_.end()) ++underruns_;
  }

  // Past the writer's own step, lateness is the machine's: the queue
  // grows by as much, for the rest of the run, and fills up to its new mark
  // before the writer can be late again.
  void NoteLate(std::int64_t late) {
    longestLate_ = std::max(longestLate_, late);
    if (late <= kWriterStep || queuedAtLeast_ == kMostQueuedAtLeast) return;
    queuedAtLeast_ =
        std::clamp(kQueuedAtLeast + late + kLateOver, queuedAtLeast_, kMostQueuedAtLeast);
    filled_ = false;
  }

  void Write(std::span<const std::uint8_t> bytes) {
    device_.Write(bytes);
    const std::int64_t now = clock_.Now();
    Play(bytes, now);
    filled_ = filled_ || wire_.end() - now >= queuedAtLeast_;
  }

  void Step(std::int64_t until) {
    clock_.SleepUntil(until);
    if (Trace* trace = port_.trace()) changes_.PassUntil(*trace, clock_.Now());
    if (reader_ != nullptr) reader_->ReadLine();
  }

  // The first bytes go out with the track off; the power follows at once,
  // once the track has been held off as long as the writes before asked.
  void StartStream(std::span<const std::uint8_t> bytes) {
    port_.EnsureOpen();
    rate_ = rateOfDevice_();
    if (clock_.Now() < holdUntil_) clock_.SleepUntil(holdUntil_);
    if (keepTrackOff_) Put(kTestLevel);  // TX let go to the bytes, the power off
    device_.Write(bytes);
    if (!keepTrackOff_) Put(kSignalHigh);
    powered_ = true;
    filled_ = false;
    const std::int64_t now = clock_.Now();
    wire_ = UartWire(rate_, now);
    Play(bytes, now);
  }

  // The bits still held go out, closed by the idle line, and the power
  // goes off only once they have all left TX.
  void EndStream() {
    const std::span<const std::uint8_t> last = encoder_.Finish();
    if (!last.empty()) {
      device_.Write(last);
      Play(last, clock_.Now());
    }
    for (std::int64_t now = clock_.Now(); now < wire_.end(); now = clock_.Now()) {
      Step(std::min(wire_.end(), now + kWriterStep));
    }
    device_.Drain();
    if (Trace* trace = port_.trace()) changes_.PassUntil(*trace, clock_.Now());
    powered_ = false;
  }

  // A value through the port, noted in the trace on this signal's clock
  // first, so that the port's own note finds nothing new.
  void Put(std::uint8_t value) {
    if (clock_.Now() < holdUntil_) clock_.SleepUntil(holdUntil_);
    if (Trace* trace = port_.trace()) trace->RecordAt(value, clock_.Now());
    port_.WriteLines(value);
    holdUntil_ = clock_.Now() + kWriteStandsFor;
  }

  void Play(std::span<const std::uint8_t> bytes, std::int64_t handedAt) {
    Trace* trace = port_.trace();
    if (trace == nullptr) {
      wire_.Play(bytes, handedAt, [](std::int64_t, bool) {});
      return;
    }
    wire_.Play(bytes, handedAt, [&](std::int64_t time, bool high) {
      changes_.Add(*trace, time, high ? kSignalHigh : kSignalLow);
    });
  }

  TrackPort& port_;
  SerialDevice& device_;
  RateOfDevice rateOfDevice_;
  mutable Clock clock_;
  HalfBitEncoder encoder_;
  UartRate rate_{};
  UartWire wire_{UartRate{}, 0};
  WireChanges changes_;
  LineReader* reader_ = nullptr;
  bool powered_ = false;
  bool keepTrackOff_ = false;
  bool filled_ = false;  // the stream's queue has reached its mark
  std::int64_t holdUntil_ = 0;
  std::int64_t underruns_ = 0;
  std::int64_t longestLate_ = 0;
  std::int64_t queuedAtLeast_ = kQueuedAtLeast;
};

extern template class BasicSerialTrackSignal<sys::MonotonicClock>;
using SerialTrackSignal = BasicSerialTrackSignal<sys::MonotonicClock>;

}  // namespace track::serial
