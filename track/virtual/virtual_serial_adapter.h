// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/port/ack_line.h"
#include "track/serial/serial_device.h"
#include "track/serial/serial_port.h"
#include "track/virtual/virtual_serial_line.h"

namespace track {

// A serial adapter without hardware, the virtual decoder on its track, so
// that the serial path runs on any machine and in the tests. It plays the
// bytes it is given on TX at its rate, cell by cell (UartWire), behind those
// not yet sent, as a UART does; the decoder hears TX as D0 and the power
// line as D1. The kernel's queue and the chip's FIFO hold `fifoBytes`: a
// write that finds them full waits for room, as a blocking write does. The
// decoder's answer shows on the sensor's modem input as the host hears it:
// at once, as from a UART on the motherboard, or in reports every few
// milliseconds, as from a USB adapter (VirtualSerialLine).
//
// Clock is MonotonicClock in the program and a model clock in the tests:
// every time here is the clock's, and a wait is its SleepUntil.
template <sys::SpinClock Clock>
class BasicVirtualSerialAdapter final : public serial::SerialDevice {
 public:
  explicit BasicVirtualSerialAdapter(const VirtualSerialSetup& setup = {}, Clock clock = {})
      : line_(setup), clock_(clock) {}

  // The adapter makes every rate exactly, as an FTDI chip makes 17,241 baud.
  serial::UartRate Open(int baud) override {
    const serial::UartRate rate = serial::RateOfBaud(baud);
    line_.Open(rate, clock_.Now());
    return rate;
  }
  void Close() override { line_.Close(clock_.Now()); }
  std::string Name() const override { return std::string(kVirtualSerialName); }

  void Write(std::span<const std::uint8_t> bytes) override {
    line_.RequireOpen();
    for (;;) {
      bytes = bytes.subspan(line_.Take(bytes, clock_.Now()));
      if (bytes.empty()) return;
      clock_.SleepUntil(line_.RoomAt(std::min(bytes.size(), line_.fifoBytes())));
    }
  }
  void Drain() override {
    line_.RequireOpen();
    const std::int64_t end = line_.wireEnd();
    if (end > clock_.Now()) clock_.SleepUntil(end);
  }
  void Discard() override {
    line_.RequireOpen();
    line_.Discard(clock_.Now());
  }
  void HoldTxLow(bool low) override {
    line_.RequireOpen();
    line_.HoldTxLow(low, clock_.Now());
  }

  void SetPin(serial::ModemOutput output, bool high) override {
    line_.RequireOpen();
    line_.SetPin(output, high, clock_.Now());
  }
  void SetPinAndDiscardFromTrap(serial::ModemOutput output, bool high) noexcept override {
    if (!line_.open()) return;
    const std::int64_t now = clock_.Now();
    line_.SetPinFromTrap(output, high, now);
    line_.Discard(now);
  }

  serial::ModemPins ReadPins() override {
    line_.RequireOpen();
    return line_.ReadPins(clock_.Now());
  }
  std::optional<serial::ModemCounts> ReadCounts() override {
    return line_.ReadCounts(clock_.Now());
  }

  std::int64_t StatusReportInterval() const override { return line_.statusReportInterval(); }
  std::int64_t ShortenStatusReports(std::int64_t interval) override {
    return line_.ShortenStatusReports(interval, clock_.Now());
  }

  // The decoder, up to date with what the rails carried until now.
  const VirtualDecoder& decoder() { return line_.decoder(clock_.Now()); }
  // The bytes handed over that have not yet started on the wire.
  std::size_t queued() { return line_.queued(clock_.Now()); }
  // When the last byte handed over will have left TX, ns.
  std::int64_t wireEnd() const { return line_.wireEnd(); }
  // Whether the booster powers the rails now, by the power line.
  bool powered() const { return line_.powered(); }
  bool pinHigh(serial::ModemOutput output) const { return line_.pinHigh(output); }
  bool txHeldLow() const { return line_.txHeldLow(); }
  // Changes of the rails the decoder never heard, its buffer being full.
  std::uint64_t lostChanges() const { return line_.lostChanges(); }

 private:
  VirtualSerialLine line_;
  Clock clock_;
};

extern template class BasicVirtualSerialAdapter<sys::MonotonicClock>;
using VirtualSerialAdapter = BasicVirtualSerialAdapter<sys::MonotonicClock>;

}  // namespace track
