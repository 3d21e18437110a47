// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "dcc/preambles.h"
#include "dcc/service_packets.h"
#include "track/decode/time_units.h"

namespace track::decode {

// Why a packet is bad. The numbers that go with each kind say what was
// found, for the message.
enum class FaultKind : std::uint8_t {
  kNone,
  kErrorByte,       // count: the error byte the other bytes call for
  kShortPreamble,   // count: the one-bits before the start bit; atLeast: those wanted
  kEndBit,          // first, second: the halves of an end bit that is no one-bit
  kHalfOutOfRange,  // first: the half-bit
  kUnequalHalves,   // first, second: the two halves of a one-bit
  kMixedHalves,     // first, second: two halves that make neither bit
  kZeroTooLong,     // first: the whole zero-bit
  kTooFewBytes,     // count: the bytes, error byte included
  kTooManyBytes,
  kPowerCut,
  kTraceEnd,
};

struct Fault {
  FaultKind kind = FaultKind::kNone;
  Picoseconds first = 0;
  Picoseconds second = 0;
  int count = 0;
  int atLeast = 0;

  bool operator==(const Fault&) const = default;
};

// The fault in French, for the user: "octet de contrôle faux, ...".
std::string DescribeFault(const Fault& fault);

// More bytes than any DCC packet has, error byte included: the longest
// known, the block transfers of automatic logon, have 33.
inline constexpr std::size_t kMaxPacketBytes = 64;

// A packet as a decoder on the track received it, good or bad. A bad one
// holds the bytes read whole before it broke.
struct Packet {
  Picoseconds start = 0;     // first one-bit of the preamble
  Picoseconds startBit = 0;  // the packet start bit
  Picoseconds end = 0;       // end of the first half of the end bit, or where it broke
  int preamble = 0;          // one-bits in a row before the start bit
  std::array<std::uint8_t, kMaxPacketBytes> data{};
  std::uint8_t size = 0;
  Fault fault;

  bool ok() const { return fault.kind == FaultKind::kNone; }
  std::span<const std::uint8_t> bytes() const { return {data.data(), size}; }
};

// The one-bits a command station must send before a packet's start bit,
// all good and in an unbroken run (dcc::PreambleNeeded): 14 for an
// operations-mode packet, and the long preamble of 20 for one of the
// direct-mode form, as an operations-mode packet of four bytes to a
// locomotive at 112 to 127 is too.
inline constexpr int kPreambleNeeded = dcc::kPreambleNeeded;
inline constexpr int kLongPreambleNeeded = dcc::kLongPreamble;
using dcc::PreambleNeeded;

// What a decoder asks of the same run: it must not take a packet after
// fewer than 10 ones, and may not ask for more than 12. After 12 every
// decoder takes the packet, after 10 or 11 some do.
inline constexpr int kPreambleSomeDecodersTake = 10;
inline constexpr int kPreambleEveryDecoderTakes = 12;
// A good packet that only some decoders take.
bool TakenBySomeDecodersOnly(const Packet& packet);
// A good packet after fewer ones than a command station must send: the
// sender's fault, though decoders take it.
bool ShortForAStation(const Packet& packet);

// "00000011 01100000 01100011": bytes as the track carries them.
std::string FormatBytes(std::span<const std::uint8_t> bytes);

}  // namespace track::decode
