// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "track/serial/uart_frame.h"

namespace track::serial {

// Every line here is spoken of by the level of its pin on a TTL adapter
// (or behind an RS-232 level shifter), the way the booster and the
// sensor see it. An asserted modem line is a low pin there.

// The outputs the booster's enable may hang on.
enum class ModemOutput : std::uint8_t { kRts, kDtr };

// The inputs a current sensor may drive.
enum class ModemInput : std::uint8_t { kCts, kDsr, kDcd, kRi };
inline constexpr int kModemInputs = 4;

// The levels of the four inputs: the bit of an input is set when its pin
// is high.
using ModemPins = std::uint8_t;
constexpr ModemPins PinBit(ModemInput input) {
  return static_cast<ModemPins>(1U << static_cast<unsigned>(input));
}

// The changes of level each input has made since the device was opened, as
// its driver counts them, indexed by ModemInput.
struct ModemCounts {
  std::array<std::uint32_t, kModemInputs> transitions{};
  bool operator==(const ModemCounts&) const = default;
};

// A serial device as the track uses it: bytes out on TX, timed by the
// device's own clock, two outputs and four inputs. The real one is a tty
// (SerialTty); the virtual adapter plays the bytes into the virtual
// decoder. Devices cannot be copied: each owns what it opened.
class SerialDevice {
 public:
  SerialDevice() = default;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;
  virtual ~SerialDevice() = default;

  // Opens the device raw, 8N1, at the rate nearest `baud` it can make, and
  // answers that rate. Throws PortError naming the device and the cause.
  virtual UartRate Open(int baud) = 0;
  // Lets the device go, what it changed put back; the pins stay where the
  // program last set them. Open may be called again afterwards.
  virtual void Close() = 0;
  // The device as the user names it, for messages.
  virtual std::string Name() const = 0;

  // Hands every byte to the device. Throws PortError.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  // Waits until every byte handed over has left TX. Throws PortError.
  virtual void Drain() = 0;
  // Throws away the bytes not yet sent. Throws PortError.
  virtual void Discard() = 0;
  // Holds TX low (a break) or lets it go back to the bytes, and to high
  // when there are none. Throws PortError.
  virtual void HoldTxLow(bool low) = 0;

  // Sets an output pin high or low. Throws PortError.
  virtual void SetPin(ModemOutput output, bool high) = 0;
  // The same, then the bytes not yet sent thrown away, from a trap handler:
  // no exception, no allocation; a failure is ignored, as the program is
  // ending.
  virtual void SetPinAndDiscardFromTrap(ModemOutput output, bool high) noexcept = 0;

  // The input pins as the host last heard of them. Throws PortError.
  virtual ModemPins ReadPins() = 0;
  // The driver's counts of changes; none when it keeps no counts. Throws
  // PortError.
  virtual std::optional<ModemCounts> ReadCounts() = 0;

  // How often the device tells the host what its inputs do, ns; 0 when it
  // does within microseconds (a UART on the motherboard).
  virtual std::int64_t StatusReportInterval() const = 0;
  // Asks for reports at least every `interval` ns where the program may;
  // answers the interval now in force. Close puts back what was there.
  virtual std::int64_t ShortenStatusReports(std::int64_t interval) = 0;
};

}  // namespace track::serial
