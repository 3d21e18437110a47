// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet.h"

namespace track::decode {

// A decoder that pairs the half-bits of the line into bits one way: the
// first half it is given begins a bit, or, with `startsOnSecondHalf`, the
// second does. A decoder on the rails finds where bits begin from the
// signal itself; here two readers, one for each way, do it together (see
// PacketDecoder), since only the packet read whole tells which way was
// right when sampling blurs the halves.
//
// The packet rules: a preamble of good one-bits in an unbroken run, the
// start bit, bytes each behind a zero-bit, the end bit, a one-bit both
// halves of which are held to a one-bit's limits; the error byte is the
// exclusive or of the others. A decoder finds the start bit after 10 good
// ones in a row, and a bad bit earlier in a long preamble spoils nothing.
// Fewer than what a command station must send (PreambleNeeded) is the
// sender's fault, not the packet's (ShortForAStation). A start bit after
// fewer than 10 ones begins no packet for a decoder; it is followed all the
// same, and reported as a packet with a short preamble if it turns out a
// whole packet with a right error byte.
//
// The end bit's second half ends at the next edge, where what follows
// begins, or at a power cut, which takes the rails off its level as an
// edge would. At the end of the trace it has no end, and so the packet is
// not taken: the trace stops inside it.
class AlignedReader {
 public:
  AlignedReader(const BitRules& rules, bool startsOnSecondHalf);

  // The next half-bit of the line; a packet when it finished or broke one.
  std::optional<Packet> Feed(const HalfBit& half);

  // The line stops (power cut, end of the trace) at `at`: a packet being
  // read ends there. Pairing begins afresh afterwards.
  std::optional<Packet> Stop(Picoseconds at, FaultKind why);

  // The start bit of the packet being read, if one is.
  std::optional<Picoseconds> readingSince() const;

  static constexpr int kMinPreamble = kPreambleSomeDecodersTake;
  static constexpr int kMinBytes = 3;

 private:
  enum class State { kSeeking, kInByte, kAfterByte };

  std::optional<Packet> OnBit(const HalfBit& first, const HalfBit& second);
  std::optional<Packet> AfterByte(const HalfBit& first, const HalfBit& second,
                                  const BitRules::Reading& bit);
  void Begin(Picoseconds startBit);
  void CountOne(const HalfBit& first, bool one);
  std::optional<Packet> Finish(Picoseconds end);
  std::optional<Packet> Break(Picoseconds at, const Fault& fault);
  void Reset();

  const BitRules& rules_;
  bool startsOnSecondHalf_;
  bool skipNext_;
  std::optional<HalfBit> firstHalf_;

  State state_ = State::kSeeking;
  int ones_ = 0;  // one-bits in a row, whatever the state
  Picoseconds onesStart_ = 0;
  bool shortPreamble_ = false;  // the packet being read is one no decoder would take
  Packet packet_;
  int bits_ = 0;  // bits of the byte being read
  std::uint8_t byte_ = 0;
};

}  // namespace track::decode
