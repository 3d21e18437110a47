// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signal room (track/signal/): packets and zero-bits turned into timed
// writes of the port, each half counted in Delay turns or timed by the
// monotonic clock, planned around the machine's forecast stalls, and judged
// spoilt as a decoder would judge them; also their replay on a recorded
// machine. It knows nothing of the window, the files or what a packet means
// to an operation: it is handed the bits.

#include <cstdint>
#include <limits>
#include <span>

#include "dcc/cells.h"
#include "dcc/preambles.h"
#include "track/signal/timing.h"

namespace track {

// Who reads the acknowledgement line while the signal sends (track/ack/):
// the layer calls it between two edges, where a reading keeps the next one
// on time. It appends to room reserved beforehand and allocates nothing.
class LineReader {
 public:
  virtual void ReadLine() = 0;

 protected:
  ~LineReader() = default;
};

inline constexpr std::int64_t kNoPacketDelayLimit = std::numeric_limits<std::int64_t>::max();

// What an operation puts on the track, in the terms of the DCC standard:
// packets, runs of zero-bits, and plain line values (0 to cut the power).
// Operations say what to send and know nothing of how bits become a
// waveform; ClockedTrackSignal (halves timed by the clock) or CountedTrackSignal
// (halves counted in Delay iterations) turns it into port writes and timed
// waits, and the tests put a recorder in its place to check every packet an
// operation sends.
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
  virtual bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) = 0;

  // `zeroBits` zero-bits in a row.
  virtual void SendGap(int zeroBits) = 0;

  // One line value straight to the port.
  virtual void WriteLines(std::uint8_t value) = 0;

  // Whether the halves are counted Delay iterations, and so need the q1 of
  // freq.txt in the timing given to Start. A layer timed by the clock needs
  // none and is given an empty Timing.
  virtual bool NeedsDelayCount() const { return true; }

  // Packets that went out spoilt since Start (SendPacket answered false).
  virtual std::int64_t spoiltPackets() const { return 0; }

  // Times since Start that a layer which queues its signal ahead found the
  // queue run dry while the track was powered.
  virtual std::int64_t underruns() const { return 0; }

  // From now on, `reader` (null: nobody) reads the line while packets and
  // gaps go out: in every zero half, and in a long run of ones now and
  // then, as far as the layer can keep its edges on time.
  virtual void ReadLineWhileSending(LineReader* reader) = 0;

  // The most a layer that plans its packets around the machine's stalls
  // may delay one packet from now on, in the zero half before it and those
  // inside it together (kNoPacketDelayLimit: as much as its plans want).
  // Service mode sets it, for a decoder counts the time between packets.
  virtual void LimitPacketDelay(std::int64_t most) { (void)most; }

  // The run is over, however it ended: what it took of the machine (the
  // processor's real-time priority) goes back. The line is left as it is.
  virtual void Finish() {}
};

// Finishes the run on a signal when the scope that runs it ends, by a
// return or by an error.
class RunEnd {
 public:
  explicit RunEnd(Signal& signal) : signal_(signal) {}
  ~RunEnd() { signal_.Finish(); }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  Signal& signal_;
};

}  // namespace track
