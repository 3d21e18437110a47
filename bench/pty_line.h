// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/stats.h"

namespace bench {

// A pseudo-terminal whose slave the program opens as its serial line, its
// master read by a thread of the benchmark's own as fast as the bytes come:
// a pty carries the bytes and nothing of their timing, so the reading stands
// for the wire only as to what the bytes are. Every byte read is kept, up to
// `room`, with the time of the last read.
class PtyLine {
 public:
  explicit PtyLine(std::size_t room);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // /dev/pts/N, for --port serial:/dev/pts/N.
  const std::string& slaveName() const { return slaveName_; }
  int slave() const { return slave_; }

  void StartReading();
  // The bytes read from the master since StartReading.
  std::vector<std::uint8_t> StopReading();

  // Bytes read so far, and when the last read returned (steady clock, ns).
  std::size_t total() const { return total_.load(std::memory_order_acquire); }
  std::int64_t lastReadAt() const { return lastReadAt_.load(std::memory_order_acquire); }
  // Bytes beyond `room`, read and not kept.
  std::size_t overflow() const { return overflow_; }

 private:
  void ReadLoop();

  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  std::vector<std::uint8_t> bytes_;
  std::size_t room_;
  std::size_t overflow_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> total_{0};
  std::atomic<std::int64_t> lastReadAt_{0};
  std::thread reader_;
};

// What a pty adds between the program's write on the slave and the read of
// the master that returns its last byte, in µs: `writes` writes of `size`
// bytes (about one packet), `gap` µs apart, as the writer paces them.
Sample MeasurePtyDelay(int writes, std::size_t size, std::int64_t gapMicroseconds);

}  // namespace bench
