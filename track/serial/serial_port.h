// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "track/port/port.h"
#include "track/serial/serial_device.h"

namespace track::serial {

// The modem output the booster's enable hangs on, and the pin level that
// powers the track; none for a device without modem lines (a pty, a bare
// TTL adapter), where the program cannot cut the track.
struct PowerLine {
  enum class Kind : std::uint8_t { kRts, kDtr, kNone };
  Kind kind = Kind::kRts;
  bool activeLow = false;  // the enable powers the track while the pin is low

  bool operator==(const PowerLine&) const = default;
};

// "rts", "dtr" or "none", "rts" and "dtr" with "!" in front for an enable
// that is active low. Nothing for any other text.
std::optional<PowerLine> ParsePowerLine(std::string_view text);

// What the program makes of the rate a device made: refused when its cell
// is no one half a decoder takes (52 to 64 µs), warned of when it is none a
// command station sends (55 to 61 µs). The note, in French, states the rate
// and the cell in every case, and why a rate is warned of or refused.
struct RateCheck {
  bool refused = false;
  bool warned = false;
  std::string note;
};
RateCheck CheckRate(UartRate rate, const std::string& device);

// The serial device seen as the track's port, so that every write of the
// program still goes through the one door (TrackPort) and every way of
// ending still cuts the track there. The bits themselves do not come
// through here: the serial signal hands its bytes to device() and the UART
// times them. A write here only sets what a value of the parallel port's
// register means on this line:
// - D1, the track power, on the power line; a cut drops it before anything
//   else, then throws away the bytes not yet sent;
// - D0 with the power off, the test levels: TX held low for 0, let go high
//   for 1; with the power on TX carries the bytes.
// The status read answers the modem inputs (ModemPins), which the
// acknowledgement lines cts, dsr, dcd and ri read.
class SerialPort final : public Port {
 public:
  SerialPort(std::unique_ptr<SerialDevice> device, PowerLine power);

  // Opens the device at the track's rate, the power line off at once.
  // Throws PortError when the device cannot be had, or when its cell falls
  // outside what a decoder takes for one half (52 to 64 µs).
  void Open() override;
  void Write(std::uint8_t value) override;
  void WriteFromTrap(std::uint8_t value) noexcept override;
  std::uint8_t ReadStatus() override;
  void Close() override;
  std::string Name() const override;

  SerialDevice& device() { return *device_; }
  const PowerLine& power() const { return power_; }
  // The rate the device made, once it has been opened.
  UartRate rate() const { return rate_; }
  // What the program tells the user once the device is open: the rate and
  // the cell it set, and a warning when the cell falls outside a command
  // station's limits for one half (55 to 61 µs), in French.
  const std::string& rateNote() const { return rateNote_; }

 private:
  // The level of the power pin that gives the track `powered`.
  bool PinHigh(bool powered) const;
  void SetPower(bool powered);

  std::unique_ptr<SerialDevice> device_;
  PowerLine power_;
  UartRate rate_{};
  std::string rateNote_;
};

}  // namespace track::serial
