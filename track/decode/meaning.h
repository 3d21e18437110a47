// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "track/decode/packet.h"

namespace track::decode {

// What a packet tells the decoders, in French: "loco 3 : vitesse 12 sur 28,
// marche avant", "repos", "mode service : écriture du CV 1 = 5", or "autre"
// for what this program does not describe. `bytes` hold the error byte
// last. A service-mode packet and an operations-mode packet to addresses
// 112 to 127 can have the same bytes; the long preamble of service mode
// (at least 20 ones) tells them apart.
std::string DescribePacket(std::span<const std::uint8_t> bytes, int preamble);

// The meaning shown for a packet as received: a bad packet means nothing to
// a decoder, "paquet défectueux", unless only its preamble was short.
std::string DescribePacket(const Packet& packet);

inline constexpr int kServiceModePreamble = kLongPreambleNeeded;

}  // namespace track::decode
