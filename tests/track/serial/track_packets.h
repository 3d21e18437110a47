// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dcc/bit_cells.h"

namespace testing_support {

// Where a packet's zero-bits go as the programs send it: operation mode's
// gap before each packet, the service mode's and the programming script's
// after it.
enum class GapPlace : std::uint8_t { kBefore, kAfter };

// One packet of a kind the programs send, framed as they frame it.
struct TrackPacket {
  std::string name;
  int preamble = 0;
  std::vector<dcc::BitCells> bytes;  // error byte last
  int gap = 0;                       // zero-bits sent with it
  GapPlace gapPlace = GapPlace::kAfter;
};

// Every kind: operation mode's speed in 28 and 128 steps and its function
// groups, to short and long addresses; the reset, idle and broadcast stop
// packets; service mode's direct-mode verify and write of a byte and of a
// bit over the CVs' range; the programming script's packets; operation-mode
// writes of a CV. Built by the programs' own builders where they have them.
std::vector<TrackPacket> EveryTrackPacket();

// Its name, in the tests' messages.
inline void PrintTo(const TrackPacket& packet, std::ostream* out) { *out << packet.name; }

// The bits of the packet as they go out, dcc::PacketBits's framing.
std::vector<bool> PacketBitsOf(const TrackPacket& packet);
// "00000011 01100000 01100011", error byte included.
std::string PacketText(const TrackPacket& packet);

}  // namespace testing_support
