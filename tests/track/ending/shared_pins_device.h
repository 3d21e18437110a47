// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "track/serial/serial_device.h"

namespace track_testing {

// What a serial device did, in memory shared with the parent before the
// fork, so that the test can read it after the child's death: each call
// that touches the line as one letter, in order, and the pins' levels.
//   O open, C close, W bytes written (one letter for a run of writes),
//   A drain, X discard, L TX held low, G TX let go,
//   R/r RTS set high/low, D/d DTR set high/low,
//   T the cut of a trap (its pin letter follows, then X).
struct SharedLine {
  static constexpr std::size_t kRoom = 4096;
  std::atomic<std::size_t> count{0};
  char calls[kRoom];
  std::atomic<int> rtsHigh{-1};  // -1 until set
  std::atomic<int> dtrHigh{-1};

  // The calls as a text, a run of writes being one W.
  std::string Calls() const { return std::string(calls, std::min(count.load(), kRoom)); }
};

// A SharedLine of its own, mapped shared, so that a child forked after it
// writes where the parent reads.
class SharedMapping {
 public:
  SharedMapping()
      : line_(static_cast<SharedLine*>(::mmap(nullptr, sizeof(SharedLine), PROT_READ | PROT_WRITE,
                                              MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (line_ != MAP_FAILED) new (line_) SharedLine;
  }
  ~SharedMapping() {
    if (line_ != MAP_FAILED) ::munmap(line_, sizeof(SharedLine));
  }
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  bool mapped() const { return line_ != MAP_FAILED; }
  SharedLine& line() { return *line_; }

 private:
  SharedLine* line_;
};

// A serial device that only notes what it is asked, into a SharedLine: the
// bytes go nowhere, the pins are two numbers. Safe in a trap handler: no
// allocation, no lock.
class SharedPinsDevice final : public track::serial::SerialDevice {
 public:
  explicit SharedPinsDevice(SharedLine& line) : line_(line) {}

  track::serial::UartRate Open(int baud) override {
    Note('O');
    return track::serial::RateOfBaud(baud);
  }
  void Close() override { Note('C'); }
  std::string Name() const override { return "/dev/ttyPARTAGE"; }
  void Write(std::span<const std::uint8_t>) override {
    if (last_ != 'W') Note('W');
  }
  void Drain() override { Note('A'); }
  void Discard() override { Note('X'); }
  void HoldTxLow(bool low) override { Note(low ? 'L' : 'G'); }
  void SetPin(track::serial::ModemOutput output, bool high) override { Set(output, high); }
  void SetPinAndDiscardFromTrap(track::serial::ModemOutput output, bool high) noexcept override {
    Note('T');
    Set(output, high);
    Note('X');
  }
  track::serial::ModemPins ReadPins() override { return 0x0F; }
  std::optional<track::serial::ModemCounts> ReadCounts() override { return std::nullopt; }
  std::int64_t StatusReportInterval() const override { return 0; }
  std::int64_t ShortenStatusReports(std::int64_t) override { return 0; }

 private:
  void Set(track::serial::ModemOutput output, bool high) {
    const bool rts = output == track::serial::ModemOutput::kRts;
    (rts ? line_.rtsHigh : line_.dtrHigh).store(high ? 1 : 0);
    Note(rts ? (high ? 'R' : 'r') : (high ? 'D' : 'd'));
  }
  void Note(char call) {
    last_ = call;
    const std::size_t at = line_.count.load();
    if (at < SharedLine::kRoom) line_.calls[at] = call;
    line_.count.store(at + 1);
  }

  SharedLine& line_;
  char last_ = 0;
};

}  // namespace track_testing
