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

struct AckLine {
  StatusLine line = StatusLine::kAck;
  bool activeLow = false;  // the sensor pulls the pin low while current flows

  // Whether the sensor reports current, from the status register as the
  // port reads it. Busy (pin 11) reads inverted in the register; this works
  // on pin levels, so "busy" means the pin high, as for every other line.
  bool Active(std::uint8_t status) const;

  // The status register with this line showing `active` and every other
  // input floating high, as a port with only the sensor wired reads.
  std::uint8_t Register(bool active) const;

  bool operator==(const AckLine&) const = default;
};

// "ack", "busy", "paper", "select" or "error", with "!" in front for a
// sensor that pulls the pin low. Nothing for any other text.
std::optional<AckLine> ParseAckLine(std::string_view text);

// The names accepted, with their pins, for messages and the usage text.
std::string AckLineChoices();

}  // namespace track
