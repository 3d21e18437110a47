#pragma once

#include <cstdint>
#include <span>

#include "track/cells.h"
#include "track/timing.h"

namespace track {

// The preamble of every packet but the service-mode write, which wants a
// longer one: 18 one-bits, more than the 14 a command station must send.
inline constexpr int kPreambleBits = 18;

// What an operation puts on the track, in the terms of the DCC standard:
// packets, runs of zero-bits, and plain line values (0 to cut the power).
// Operations say what to send and know nothing of how bits become a
// waveform; TrackSignal turns it into port writes and timed waits, and the
// tests put a recorder in its place to check every packet an operation
// sends.
class Signal {
 public:
  virtual ~Signal() = default;

  // Sets the timing context of a run, before its first bit.
  virtual void Start(const Timing& timing) = 0;

  // A packet: `preamble` one-bits, then each byte behind a zero-bit (the
  // packet start bit before the first, a data byte start bit before each
  // later one), then the packet end bit, a one-bit. The last byte is the
  // error detection byte, made by the caller. Answers whether the packet
  // went out whole: false when the machine held up an edge so long that a
  // decoder would reject the packet. A layer that cannot tell answers true.
  virtual bool SendPacket(int preamble, std::span<const BitCells> bytes) = 0;

  // `zeroBits` zero-bits in a row.
  virtual void SendGap(int zeroBits) = 0;

  // One line value straight to the port.
  virtual void WriteLines(std::uint8_t value) = 0;
};

}  // namespace track
