// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/ack/acknowledgement.h"
#include "track/ack/listening.h"
#include "track/port/ack_line.h"
#include "track/port/track_port.h"
#include "track/serial/serial_device.h"
#include "track/serial/serial_track_signal.h"

namespace track::serial {

// The most time between two reports of the inputs that lets a 4 ms answer
// be heard reliably: several reports then fall inside it.
inline constexpr std::int64_t kLongestReliableReports = kMillisecond;

// The modem input an acknowledgement line names; throws
// std::invalid_argument for a pin of the parallel port.
ModemInput InputOf(StatusLine line);

// What the program says once when a device reports its inputs too seldom
// for a decoder's answer, with the ways out, in French.
std::string SlowReportsNotice(const std::string& device, std::int64_t interval);

// A reading between two at rest, when the driver's count of changes moved
// by a pulse between them: the line went active there, for a time unknown.
std::optional<AckSample> PulseBetween(std::int64_t before, std::int64_t after,
                                      std::uint32_t changes);

// Listening on a serial line's modem input. The service-mode windows are in
// wire time (Now() is the signal's WireEnd(): the end of what was handed
// over), while the readings, taken about every millisecond in the writer's
// sleeps, are stamped with the clock's time when read: the two agree, as
// the wire's times are on that clock. A device reports its inputs every so
// often (StatusReportInterval): StopHearing keeps the track fed until the
// last time given plus that interval has passed, so that the line's answer
// to the last packets has been reported before the question is judged.
template <sys::SpinClock Clock>
class BasicSerialListening final : public AckListening, private LineReader {
 public:
  // `line` must be one of the modem inputs.
  BasicSerialListening(TrackPort& port, BasicSerialTrackSignal<Clock>& signal, SerialDevice& device,
                       AckLine line, Clock clock = {})
      : port_(port),
        signal_(signal),
        device_(device),
        input_(InputOf(line.line)),
        activeLow_(line.activeLow),
        clock_(clock) {}
  ~BasicSerialListening() override {
    if (heard_ != nullptr) signal_.ReadLineWhileSending(nullptr);
  }
  BasicSerialListening(const BasicSerialListening&) = delete;
  BasicSerialListening& operator=(const BasicSerialListening&) = delete;

  void StartHearing(std::vector<AckSample>& heard) override {
    RethrowFailure();
    port_.EnsureOpen();
    AskForFastReports();
    interval_ = device_.StatusReportInterval();
    const std::optional<ModemCounts> counts = device_.ReadCounts();
    counted_ = counts.has_value();
    if (counted_) changes_ = counts->transitions[Index()];
    last_.reset();
    heard_ = &heard;
    signal_.ReadLineWhileSending(this);
  }
  // Never throws, as it ends a scope an error may be leaving: a failure of
  // the device is kept for the next call.
  void StopHearing() override {
    if (heard_ != nullptr && std::uncaught_exceptions() == 0) {
      try {
        FeedUntil(lastNow_ + interval_);
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    signal_.ReadLineWhileSending(nullptr);
    heard_ = nullptr;
  }
  std::int64_t Now() override {
    RethrowFailure();
    lastNow_ = signal_.WireEnd();
    return lastNow_;
  }
  void KeepFedWith(int preamble, std::span<const dcc::BitCells> packet,
                   int zeroBitsAfter) override {
    fill_ = {preamble, packet, zeroBitsAfter};
  }

  // What the program must tell the user about this device, once; empty
  // while there is nothing to say.
  const std::string& notice() const { return notice_; }
  // Who shows it, called once when it arises.
  void OnNotice(std::function<void(const std::string&)> show) { show_ = std::move(show); }

 private:
  void ReadLine() override {
    const bool active = ((device_.ReadPins() & PinBit(input_)) != 0) != activeLow_;
    const std::int64_t now = clock_.Now();
    if (counted_) NotePulseBetween(now, active);
    Keep({now, active});
    port_.RecordAck(active);
    last_ = AckSample{now, active};
  }

  void NotePulseBetween(std::int64_t now, bool active) {
    const std::optional<ModemCounts> counts = device_.ReadCounts();
    if (!counts) return;
    const std::uint32_t changes = counts->transitions[Index()];
    const std::uint32_t moved = changes - changes_;
    changes_ = changes;
    if (!last_ || last_->active || active) return;
    if (const std::optional<AckSample> pulse = PulseBetween(last_->time, now, moved)) Keep(*pulse);
  }

  void Keep(const AckSample& sample) {
    if (heard_->size() < heard_->capacity()) heard_->push_back(sample);
  }

  // The wait for the last reports lasts as long as the queue ahead of the
  // wire, 20 ms and more: zero-bits alone would then leave a decoder that
  // long without a packet, and it would leave service mode. The packets
  // given go out instead, while the track is powered.
  void FeedUntil(std::int64_t time) {
    while (!fill_.packet.empty() && signal_.HasPower() && clock_.Now() < time) {
      signal_.SendPacket(fill_.preamble, fill_.packet);
      signal_.SendGap(fill_.zeroBitsAfter);
    }
    signal_.SendZerosUntil(time);
  }

  void AskForFastReports() {
    if (device_.StatusReportInterval() <= kLongestReliableReports) return;
    const std::int64_t interval = device_.ShortenStatusReports(kLongestReliableReports);
    if (interval <= kLongestReliableReports || !notice_.empty()) return;
    notice_ = SlowReportsNotice(device_.Name(), interval);
    if (show_) show_(notice_);
  }

  void RethrowFailure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  std::size_t Index() const { return static_cast<std::size_t>(input_); }

  TrackPort& port_;
  BasicSerialTrackSignal<Clock>& signal_;
  SerialDevice& device_;
  ModemInput input_;
  bool activeLow_;
  Clock clock_;
  std::vector<AckSample>* heard_ = nullptr;
  std::int64_t interval_ = 0;
  std::int64_t lastNow_ = 0;
  struct Fill {
    int preamble = 0;
    std::span<const dcc::BitCells> packet;
    int zeroBitsAfter = 0;
  } fill_;
  bool counted_ = false;
  std::uint32_t changes_ = 0;
  std::optional<AckSample> last_;
  std::string notice_;
  std::function<void(const std::string&)> show_;
  std::exception_ptr failure_;
};

extern template class BasicSerialListening<sys::MonotonicClock>;
using SerialListening = BasicSerialListening<sys::MonotonicClock>;

}  // namespace track::serial
