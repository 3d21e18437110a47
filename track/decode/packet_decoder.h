// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "track/decode/aligned_reader.h"
#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet.h"

namespace track::decode {

// A stretch without track power: from `start` to `end`, or to the end of
// the trace.
struct PowerCut {
  Picoseconds start = 0;
  Picoseconds end = 0;
  bool untilTraceEnd = false;
};

// The acknowledgement line of a programming track's current sensor active
// from `start` to `end`: a decoder's answer, or noise.
struct AckPulse {
  Picoseconds start = 0;
  Picoseconds end = 0;
};

// What the track carried, in time order. A pulse of the acknowledgement
// line is told when it ends, after the packets it followed.
class DecodeListener {
 public:
  virtual ~DecodeListener() = default;
  virtual void OnPacket(const Packet& packet) = 0;
  virtual void OnPowerCut(const PowerCut& cut) = 0;
  virtual void OnAck(const AckPulse&) {}
};

// The packets on the line. Two readers pair the half-bits both ways; a
// packet read one way and a packet read the other that cover the same time
// are two readings of one stretch of signal, and the better one is kept: a
// good packet over a bad one, then the one that got further. A packet goes
// out once the other reader can no longer come up with a rival reading, so
// everything reaches the listener in time order, and only a packet or two
// is ever held back.
class PacketDecoder final : public LineListener {
 public:
  PacketDecoder(const BitRules& rules, DecodeListener& out);

  void OnHalfBit(const HalfBit& half) override;
  void OnPowerOff(Picoseconds at) override;
  void OnPowerOn(Picoseconds at) override;
  void OnEnd(Picoseconds at) override;

  // Sends out now every good packet held back for a rival reading: a
  // listener that must act on a packet soon after its end (a decoder's
  // answer) calls this. A whole good packet is never the worse of two
  // readings, so nothing is lost by not waiting.
  void SendGoodPacketsNow();

 private:
  void Take(int reader, const Packet& packet);
  void Settle(bool everythingRead);
  void StopReaders(Picoseconds at, FaultKind why);

  DecodeListener& out_;
  AlignedReader readers_[2];
  std::optional<Packet> held_[2];
  bool powered_ = true;
  Picoseconds powerOffAt_ = 0;
};

}  // namespace track::decode
