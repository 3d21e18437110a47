// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace track {

// The status line of the parallel port that carries the current sensor of
// the programming track: a decoder answers a service-mode packet by drawing
// more current for about 6 ms, and the sensor turns that into a level on one
// of the port's input pins.
// On a serial line the sensor drives one of the modem inputs instead; the
// serial port's status read answers their pin levels.
enum class StatusLine : std::uint8_t {
  kAck,
  kBusy,
  kPaper,
  kSelect,
  kError,
  kCts,
  kDsr,
  kDcd,
  kRi
};

// Whether the line is a serial line's modem input rather than a pin of the
// parallel port.
constexpr bool IsModemInput(StatusLine line) { return line >= StatusLine::kCts; }

// What a serial port's status read answers: the pin levels of its modem
// inputs, a bit set while the pin is high. The serial room's ModemPins,
// which checks that the two layouts match.
inline constexpr std::uint8_t kModemCtsBit = 0x01;
inline constexpr std::uint8_t kModemDsrBit = 0x02;
inline constexpr std::uint8_t kModemDcdBit = 0x04;
inline constexpr std::uint8_t kModemRiBit = 0x08;
// The modem inputs of an adapter with only the sensor wired: the others are
// held high by the adapter's pull-ups.
inline constexpr std::uint8_t kIdleModemStatus = 0x0F;

struct AckLine {
  StatusLine line = StatusLine::kAck;
  bool activeLow = false;  // the sensor pulls the pin low while current flows

  // Whether the sensor reports current, from the status register as the
  // port reads it, or for a modem input from the serial port's status read.
  // Busy (pin 11) reads inverted in the register; this works on pin levels,
  // so "busy" means the pin high, as for every other line.
  bool Active(std::uint8_t status) const;

  // The status register with this line showing `active` and every other
  // input floating high, as a port with only the sensor wired reads.
  std::uint8_t Register(bool active) const;

  bool operator==(const AckLine&) const = default;
};

// "ack", "busy", "paper", "select" or "error" on the parallel port, "cts",
// "dsr", "dcd" or "ri" on a serial line, with "!" in front for a sensor
// that pulls the pin low. Nothing for any other text.
std::optional<AckLine> ParseAckLine(std::string_view text);

// The names of the parallel port's lines, with their pins, for messages and
// the usage text.
std::string AckLineChoices();

// The names of a serial line's modem inputs, for the same.
std::string ModemLineChoices();

}  // namespace track
