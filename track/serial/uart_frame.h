// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial room (track/serial/): the track signal made by a UART. Packets
// and zero-bits become 8N1 bytes whose cells are the halves of the bits
// (half_bit_encoder.h); a writer keeps a few tens of milliseconds of them
// queued and the UART's own crystal times every cell
// (serial_track_signal.h); the booster's enable hangs on a modem output and
// the current sensor on a modem input (serial_port.h). The device itself is
// behind SerialDevice: a tty, or the virtual adapter of track/virtual/.

#include <cstdint>

namespace track::serial {

// 8N1: each byte is 10 cells on TX: a low start cell, the 8 data bits least
// significant first, a high stop cell. TX idles high.
inline constexpr int kCellsPerFrame = 10;

// Whether TX is high in cell `position` (0 to 9) of the frame of `byte`.
constexpr bool CellHigh(std::uint8_t byte, int position) {
  if (position <= 0) return false;
  if (position >= kCellsPerFrame - 1) return true;
  return ((byte >> (position - 1)) & 1) != 0;
}

// The rate asked of every device: a cell of 58.000 µs, the length of one
// half of a one-bit.
inline constexpr int kTrackBaud = 17'241;

// The rate a device makes, as the length of one cell.
struct UartRate {
  std::int64_t cellPicoseconds = 0;

  double baud() const { return 1e12 / static_cast<double>(cellPicoseconds); }
  double cellMicroseconds() const { return static_cast<double>(cellPicoseconds) / 1e6; }
  // How long `cells` cells last on the wire, ns.
  std::int64_t Nanoseconds(std::int64_t cells) const { return cells * cellPicoseconds / 1000; }

  bool operator==(const UartRate&) const = default;
};

// The rate of a device that makes `baud` exactly.
constexpr UartRate RateOfBaud(double baud) {
  return {static_cast<std::int64_t>(1e12 / baud + 0.5)};
}

}  // namespace track::serial
