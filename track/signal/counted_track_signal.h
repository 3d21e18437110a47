// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "track/port/track_port.h"
#include "track/signal/signal.h"

namespace track {

// The DCC signal made by the program itself: each bit is two port writes,
// 2 then 3 (track power on, signal low then high), each followed by the
// bit's half in Delay iterations. Between bits nothing is written, so the
// line holds 3 and whatever the caller does there lengthens the high half of
// the bit just sent. Inside a packet nothing happens between bits but the
// test of the next cell. After a packet that half is its end bit's second
// one, which a decoder holds to 64 µs like any one half: work of more than
// a few µs there loses the packet, where the clock-timed signal ends the end
// bit on its deadline before the caller's work begins.
class CountedTrackSignal final : public Signal {
 public:
  explicit CountedTrackSignal(TrackPort& port) : port_(port) {}

  void Start(const Timing& timing) override { timing_ = timing; }
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override;
  void SendGap(int zeroBits) override;
  void WriteLines(std::uint8_t value) override { port_.WriteLines(value); }
  // Only in zero halves: a counted half cannot take the reading out of its
  // wait, so it grows by it, and a one half has no room for that.
  void ReadLineWhileSending(LineReader* reader) override { reader_ = reader; }
  const Timing& timing() const { return timing_; }

  void SendOne() { SendBit(timing_.oneHalf); }
  void SendZero() { SendBit(timing_.zeroHalf); }
  // The eight cells, cell 1 first: 0 as a zero-bit, anything else as a one.
  void SendCells(const dcc::BitCells& cells) {
    for (const auto cell : cells) cell == 0 ? SendZero() : SendOne();
  }

 private:
  void SendBit(std::int64_t half);

  TrackPort& port_;
  Timing timing_;
  LineReader* reader_ = nullptr;
};

}  // namespace track
