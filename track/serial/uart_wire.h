// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "track/serial/uart_frame.h"

namespace track::serial {

// TX as a UART shifts bytes out: each byte's ten cells back to back from
// when it is handed over or when the byte before it has left, whichever is
// later, and the line high in between. Tells each change of level with its
// time; used wherever the program needs to know what its bytes did on the
// wire (the trace, the virtual adapter, the tests' reading of a pty).
class UartWire {
 public:
  // `idleSince`: the time from which the line is known to idle high, ns.
  explicit UartWire(UartRate rate, std::int64_t idleSince = 0)
      : rate_(rate), runStart_(idleSince), end_(idleSince) {}

  // Plays `bytes` handed over at `handedAt` (ns, not before the last call's);
  // calls onChange(time, high) for every change of the line, in time order.
  template <class OnChange>
  void Play(std::span<const std::uint8_t> bytes, std::int64_t handedAt, OnChange&& onChange) {
    if (bytes.empty()) return;
    if (handedAt > end_) {
      // The line went idle: a new run of cells starts, timed from here.
      runStart_ = handedAt;
      runCells_ = 0;
    }
    for (const std::uint8_t byte : bytes) {
      for (int position = 0; position < kCellsPerFrame; ++position) {
        const bool high = CellHigh(byte, position);
        if (high != high_) {
          onChange(CellStart(runCells_), high);
          high_ = high;
        }
        ++runCells_;
      }
    }
    end_ = CellStart(runCells_);
  }

  // When the last byte played has left TX; the line is high from then on.
  std::int64_t end() const { return end_; }
  UartRate rate() const { return rate_; }

 private:
  std::int64_t CellStart(std::int64_t cells) const { return runStart_ + rate_.Nanoseconds(cells); }

  UartRate rate_;
  std::int64_t runStart_;
  std::int64_t runCells_ = 0;
  std::int64_t end_;
  bool high_ = true;
};

}  // namespace track::serial
