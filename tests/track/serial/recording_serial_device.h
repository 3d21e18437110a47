// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "track/serial/serial_device.h"

namespace testing_support {

// A serial device that notes every call that changes a line, in order, as
// a word or two ("rts high", "discard", "tx low", "tx let go"), for the
// tests of what the port does with each value. Opens at the rate a test
// sets.
class RecordingSerialDevice final : public track::serial::SerialDevice {
 public:
  explicit RecordingSerialDevice(std::vector<std::string>& calls) : calls_(calls) {}

  track::serial::UartRate Open(int baud) override {
    calls_.push_back("open " + std::to_string(baud));
    return rate;
  }
  void Close() override { calls_.push_back("close"); }
  std::string Name() const override { return "/dev/ttyESSAI"; }

  void Write(std::span<const std::uint8_t> bytes) override {
    calls_.push_back("write " + std::to_string(bytes.size()));
  }
  void Drain() override { calls_.push_back("drain"); }
  void Discard() override { calls_.push_back("discard"); }
  void HoldTxLow(bool low) override { calls_.push_back(low ? "tx low" : "tx let go"); }

  void SetPin(track::serial::ModemOutput output, bool high) override {
    calls_.push_back(PinWords(output, high));
  }
  void SetPinAndDiscardFromTrap(track::serial::ModemOutput output, bool high) noexcept override {
    calls_.push_back("trap: " + PinWords(output, high) + ", discard");
  }

  track::serial::ModemPins ReadPins() override { return pins; }
  std::optional<track::serial::ModemCounts> ReadCounts() override { return std::nullopt; }

  std::int64_t StatusReportInterval() const override { return 0; }
  std::int64_t ShortenStatusReports(std::int64_t /*interval*/) override { return 0; }

  track::serial::UartRate rate = track::serial::RateOfBaud(track::serial::kTrackBaud);
  track::serial::ModemPins pins = 0x0F;

 private:
  static std::string PinWords(track::serial::ModemOutput output, bool high) {
    return std::string(output == track::serial::ModemOutput::kRts ? "rts" : "dtr") +
           (high ? " high" : " low");
  }

  std::vector<std::string>& calls_;
};

}  // namespace testing_support
