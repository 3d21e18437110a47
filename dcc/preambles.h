// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dcc {

// The one-bits a command station must send in an unbroken run before a
// packet's start bit: 14 before an operations-mode packet, and the long
// preamble, 20 at least, before a packet of service mode. A decoder takes
// fewer (track/decode/packet.h).
inline constexpr int kPreambleNeeded = 14;
inline constexpr int kLongPreamble = 20;

// The preamble of every packet but those of service mode: 18 one-bits, more
// than the 14 a command station must send.
inline constexpr int kPreambleBits = 18;

// The preamble of the address programming's write packets, and of their
// replay: the long preamble and ten more.
inline constexpr int kWritePreambleBits = kLongPreamble + 10;

}  // namespace dcc
