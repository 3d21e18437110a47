// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "track/decode/packet.h"

namespace app_testing {

// A pseudo-terminal for the program to drive as its serial line, its other
// end read by a thread of the test's from the start: each read stamped with
// the monotonic clock's time when it returned, the time the program handed
// those bytes over at the latest.
class PtyLine {
 public:
  struct Read {
    std::int64_t at = 0;  // ns on the monotonic clock
    std::vector<std::uint8_t> bytes;
  };

  // Throws std::runtime_error when no pseudo-terminal can be had.
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // The device the program opens: /dev/pts/N.
  const std::string& device() const { return device_; }
  // Stops the reader, once the program has ended, and gives all it read.
  std::vector<Read> Stop();

 private:
  void ReadUntilStopped();

  int master_ = -1;
  int slave_ = -1;  // held open, so that the master reads through the program's closing
  std::string device_;
  std::vector<Read> reads_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// The packets a decoder takes from TX, the reads re-framed as a UART at
// 17,241 baud would send them (track::serial::UartWire): each byte's cells
// from the time it was read, or from when the bytes before it have left,
// whichever is later, and read by the program's own decoder with a
// decoder's limits. Without a power line the rails carry TX throughout.
std::vector<track::decode::Packet> PacketsOnTheWire(const std::vector<PtyLine::Read>& reads);

}  // namespace app_testing
