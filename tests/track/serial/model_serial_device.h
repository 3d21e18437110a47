// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/track/signal/model_clock.h"
#include "track/port/port.h"
#include "track/serial/serial_device.h"
#include "track/serial/uart_wire.h"

namespace testing_support {

// A serial device on model time: it keeps each write with the model time it
// was handed over, plays the bytes on TX at the rate as a UART would, and
// answers how much is still queued. Its CTS input follows the pulses a test
// gives it, as the host hears them: at once, or as they stood at the last
// of reports every `reportInterval` ns. Every call is counted.
class ModelSerialDevice final : public track::serial::SerialDevice {
 public:
  struct Written {
    std::int64_t at;
    std::vector<std::uint8_t> bytes;
  };
  struct Change {
    std::int64_t time;
    bool high;
  };
  struct Pulse {
    std::int64_t start;
    std::int64_t end;
  };

  explicit ModelSerialDevice(ModelTime& time);

  track::serial::UartRate Open(int baud) override;
  void Close() override {}
  std::string Name() const override { return "/dev/ttyMODEL0"; }
  void Write(std::span<const std::uint8_t> bytes) override;
  void Drain() override;
  void Discard() override { ++calls; }
  void HoldTxLow(bool) override { ++calls; }
  void SetPin(track::serial::ModemOutput, bool) override { ++calls; }
  void SetPinAndDiscardFromTrap(track::serial::ModemOutput, bool) noexcept override { ++calls; }
  track::serial::ModemPins ReadPins() override;
  std::optional<track::serial::ModemCounts> ReadCounts() override;
  std::int64_t StatusReportInterval() const override { return reportInterval; }
  std::int64_t ShortenStatusReports(std::int64_t interval) override;

  // What is handed over and not yet on the wire, at the model's present.
  std::int64_t Queued() const;
  std::int64_t wireEnd() const { return wire_.end(); }

  track::serial::UartRate rate = track::serial::RateOfBaud(track::serial::kTrackBaud);
  std::vector<Written> writes;
  std::vector<Change> changes;  // TX as the bytes make it, from the first write
  // Each change of TX as it is played, for a decoder that listens live.
  std::function<void(std::int64_t, bool)> onChange;
  std::vector<Pulse> ctsPulses;  // CTS high while the sensor sees current
  std::int64_t reportInterval = 0;
  std::int64_t shortestReports = 0;  // what ShortenStatusReports can reach
  bool counts = false;               // whether the driver counts changes
  bool failWrites = false;           // writes throw PortError, as an unplugged adapter's do
  std::vector<std::int64_t> drains;  // when each Drain was called
  long calls = 0;

 private:
  std::int64_t Reported() const;

  ModelTime& time_;
  track::serial::UartWire wire_;
};

// The serial port as the signal meets it through TrackPort: a write sets
// the power (D1), each change kept with its model time; with the power off,
// the bytes not yet sent are thrown away and TX is held as D0 asks.
class ModelSerialPort final : public track::Port {
 public:
  explicit ModelSerialPort(ModelSerialDevice& device, ModelTime& time)
      : device_(device), time_(time) {}
  void Open() override { device_.Open(track::serial::kTrackBaud); }
  void Write(std::uint8_t value) override;
  void WriteFromTrap(std::uint8_t value) noexcept override { Write(value); }
  std::uint8_t ReadStatus() override { return device_.ReadPins(); }
  void Close() override {}
  std::string Name() const override { return device_.Name(); }

  std::vector<std::pair<std::int64_t, bool>> power;  // each change, with its time
  long writes = 0;

 private:
  ModelSerialDevice& device_;
  ModelTime& time_;
};

}  // namespace testing_support
