// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dcc/bit_cells.h"
#include "tests/track/serial/model_serial_device.h"
#include "track/decode/packet.h"

namespace testing_support {

// What a decoder on the rails takes from the model device's TX and the
// power as the port set it, by the program's own decoder and its rules.
std::vector<track::decode::Packet> DecodedWire(
    const std::vector<ModelSerialDevice::Change>& tx,
    const std::vector<std::pair<std::int64_t, bool>>& power);

// The bytes given and their error byte, as cells.
std::vector<dcc::BitCells> PacketOf(std::initializer_list<std::uint8_t> bytes);
// The bytes a packet's cells make.
std::vector<std::uint8_t> BytesOf(const std::vector<dcc::BitCells>& packet);

}  // namespace testing_support
