// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/ack_line.h"

#include <array>

#include "track/port/port.h"

namespace track {
namespace {

struct LineInfo {
  StatusLine line;
  std::string_view name;
  int pin;           // on the parallel port's connector; 0 for a modem input
  std::uint8_t bit;  // in the status register, or in the modem pins
  bool inverted;     // the register holds the pin's opposite
};

constexpr std::array<LineInfo, 9> kLines{{
    {StatusLine::kAck, "ack", 10, 0x40, false},
    {StatusLine::kBusy, "busy", 11, 0x80, true},
    {StatusLine::kPaper, "paper", 12, 0x20, false},
    {StatusLine::kSelect, "select", 13, 0x10, false},
    {StatusLine::kError, "error", 15, 0x08, false},
    {StatusLine::kCts, "cts", 0, kModemCtsBit, false},
    {StatusLine::kDsr, "dsr", 0, kModemDsrBit, false},
    {StatusLine::kDcd, "dcd", 0, kModemDcdBit, false},
    {StatusLine::kRi, "ri", 0, kModemRiBit, false},
}};

const LineInfo& InfoOf(StatusLine line) {
  for (const auto& info : kLines) {
    if (info.line == line) return info;
  }
  return kLines[0];
}

}  // namespace

bool AckLine::Active(std::uint8_t status) const {
  const LineInfo& info = InfoOf(line);
  const bool pinHigh = ((status & info.bit) != 0) != info.inverted;
  return pinHigh != activeLow;
}

std::uint8_t AckLine::Register(bool active) const {
  const LineInfo& info = InfoOf(line);
  const bool pinHigh = active != activeLow;
  const bool bitSet = pinHigh != info.inverted;
  const std::uint8_t idle = IsModemInput(line) ? kIdleModemStatus : kIdleStatus;
  return static_cast<std::uint8_t>(bitSet ? (idle | info.bit) : (idle & ~info.bit));
}

std::optional<AckLine> ParseAckLine(std::string_view text) {
  AckLine ack;
  if (text.starts_with('!')) {
    ack.activeLow = true;
    text.remove_prefix(1);
  }
  for (const auto& info : kLines) {
    if (info.name == text) {
      ack.line = info.line;
      return ack;
    }
  }
  return std::nullopt;
}

std::string AckLineChoices() {
  std::string text;
  for (const auto& info : kLines) {
    if (IsModemInput(info.line)) continue;
    if (!text.empty()) text += ", ";
    text += std::string(info.name) + " (broche " + std::to_string(info.pin) + ")";
  }
  return text;
}

std::string ModemLineChoices() {
  std::string text;
  for (const auto& info : kLines) {
    if (!IsModemInput(info.line)) continue;
    if (!text.empty()) text += ", ";
    text += info.name;
  }
  return text;
}

}  // namespace track
