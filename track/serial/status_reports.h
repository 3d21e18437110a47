// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace track::serial {

// How often the modem inputs of a tty reach the host, by the kind of line:
// - an FTDI adapter (ttyUSBn with a latency_timer in `usbSerialDevices`):
//   its latency timer, which Shorten lowers where the program may write it
//   and PutBack restores;
// - another USB adapter (ttyUSBn without one, ttyACMn): 1 ms, a USB frame,
//   the best a device on the bus can do; a CP210x fetches the inputs over
//   USB at each read, which takes about that;
// - a UART of the board (ttySn, ttyAMAn) and any other line: 0, its driver
//   hears a change within microseconds.
// The kind is that of the kernel's line behind the name the user gave
// (/dev/serial/by-id/usb-FTDI_… leads to ttyUSB0).
class StatusReports {
 public:
  StatusReports(std::filesystem::path device, std::filesystem::path usbSerialDevices);

  // ns.
  std::int64_t Interval() const;
  // Lowers the latency timer to `interval` (ns, 1 ms at least) where the
  // program may: a latency timer belongs to root unless a udev rule gives
  // it to the user. Answers the interval in force.
  std::int64_t Shorten(std::int64_t interval);
  // Puts back the latency timer Shorten lowered, if it did. Throws
  // PortError naming the file when it cannot.
  void PutBack();

 private:
  std::optional<std::filesystem::path> LatencyTimer() const;

  std::filesystem::path device_;
  std::filesystem::path usbSerialDevices_;
  std::optional<int> latencyToRestore_;  // ms, as found before Shorten lowered it
};

}  // namespace track::serial
