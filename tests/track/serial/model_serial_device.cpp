// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/serial/model_serial_device.h"

#include <algorithm>
#include <cerrno>

#include "track/port/port_error.h"

namespace testing_support {

using track::serial::ModemCounts;
using track::serial::ModemInput;
using track::serial::ModemPins;
using track::serial::PinBit;

ModelSerialDevice::ModelSerialDevice(ModelTime& time) : time_(time), wire_(rate, time.now()) {}

track::serial::UartRate ModelSerialDevice::Open(int) {
  ++calls;
  wire_ = track::serial::UartWire(rate, time_.now());
  return rate;
}

void ModelSerialDevice::Write(std::span<const std::uint8_t> bytes) {
  ++calls;
  if (failWrites) throw track::PortError(Name(), EIO, "Impossible d'écrire sur " + Name() + ".");
  time_.Advance(ModelTime::kWriteCost);
  writes.push_back({time_.now(), {bytes.begin(), bytes.end()}});
  wire_.Play(bytes, time_.now(), [this](std::int64_t time, bool high) {
    changes.push_back({time, high});
    if (onChange) onChange(time, high);
  });
}

void ModelSerialDevice::Drain() {
  ++calls;
  drains.push_back(time_.now());
  if (wire_.end() > time_.now()) time_.Advance(wire_.end() - time_.now());
}

std::int64_t ModelSerialDevice::Queued() const {
  return std::max<std::int64_t>(0, wire_.end() - time_.now());
}

// The time of the last report the host has had.
std::int64_t ModelSerialDevice::Reported() const {
  const std::int64_t now = time_.now();
  return reportInterval == 0 ? now : now - now % reportInterval;
}

ModemPins ModelSerialDevice::ReadPins() {
  ++calls;
  time_.Advance(ModelTime::kReadCost);
  const std::int64_t at = Reported();
  const bool high = std::any_of(ctsPulses.begin(), ctsPulses.end(),
                                [at](const Pulse& p) { return p.start <= at && at < p.end; });
  // The other inputs float high; CTS is low at rest.
  return static_cast<ModemPins>(0x0F & ~PinBit(ModemInput::kCts)) |
         (high ? PinBit(ModemInput::kCts) : 0);
}

std::optional<ModemCounts> ModelSerialDevice::ReadCounts() {
  ++calls;
  if (!counts) return std::nullopt;
  const std::int64_t at = Reported();
  ModemCounts result;
  for (const Pulse& pulse : ctsPulses) {
    result.transitions[0] += (pulse.start <= at ? 1U : 0U) + (pulse.end <= at ? 1U : 0U);
  }
  return result;
}

std::int64_t ModelSerialDevice::ShortenStatusReports(std::int64_t interval) {
  ++calls;
  reportInterval = std::min(reportInterval, std::max(interval, shortestReports));
  return reportInterval;
}

void ModelSerialPort::Write(std::uint8_t value) {
  ++writes;
  const bool on = (value & track::kTrackPowerLine) != 0;
  device_.SetPin(track::serial::ModemOutput::kRts, !on);
  if (!on) {
    device_.Discard();
    device_.HoldTxLow((value & 1) == 0);
  }
  if (power.empty() || power.back().second != on) power.emplace_back(time_.now(), on);
}

}  // namespace testing_support
