// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "dcc/bit_cells.h"

namespace server {

// The packets of the main track, as the cells the signal sends, the error
// byte last. Plain functions: the engine builds a cab's packets when its
// state changes, never while it sends.
using PacketBytes = std::vector<dcc::BitCells>;

// The steps a speed instruction has: the 28 of the window's packet, or the
// 126 (and stop) of the advanced operations instruction.
enum class SpeedMode : std::uint8_t { k28, k128 };

// F0 to F28, bit n for Fn.
using FunctionMap = std::uint32_t;

// The function groups, in the order the refresh sends them: F0 to F4, F5
// to F8, F9 to F12, F13 to F20, F21 to F28.
inline constexpr int kFunctionGroups = 5;

// The group Fn is sent in.
int GroupOf(int function);

// Speed 0 to 126, -1 for an emergency stop, as the protocol gives it.
PacketBytes SpeedPacket(int address, SpeedMode mode, int speed, bool forward);

// The group's instruction with the state of each of its functions.
PacketBytes FunctionPacket(int address, int group, FunctionMap functions);

// The functions that a function group instruction from a client sets
// (<f cab byte [byte]>), and which of them it sets.
struct GroupSetting {
  int group = 0;
  FunctionMap mask = 0;
  FunctionMap values = 0;
};
GroupSetting GroupFromInstruction(int instruction, int data);

// Operations-mode CV access, the long form 1110CCVV VVVVVVVV DDDDDDDD: a
// byte written, or one bit.
PacketBytes CvWritePacket(int address, int cv, std::uint8_t value);
PacketBytes CvBitWritePacket(int address, int cv, int bit, bool value);

// The idle packet, 11111111 00000000, which keeps a powered track alive
// when there is nothing to say; and the broadcast emergency stop, to
// address 0.
PacketBytes IdlePacket();
PacketBytes BroadcastStopPacket();

// The address part: 0AAAAAAA up to 127, 11AAAAAA AAAAAAAA above, as
// quendra-cv writes a long address into CV 17 and 18.
PacketBytes AddressBytes(int address);

}  // namespace server
