// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dcc/bit_cells.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "track/serial/half_bit_encoder.h"

namespace testing_support {

// Bytes as the serial signal makes them: packets and zero-bits encoded into
// cells.
class SerialStream {
 public:
  SerialStream& Packet(std::span<const dcc::BitCells> bytes) {
    encoder_.AddPacket(service_mode::kServiceMode.preamble, bytes);
    Append(encoder_.TakeBytes());
    return *this;
  }
  SerialStream& Resets(int count) {
    for (int i = 0; i < count; ++i) Packet(service_mode::kResetPacket);
    return *this;
  }
  SerialStream& Zeros(int count) {
    encoder_.AddZeroBits(count);
    Append(encoder_.TakeBytes());
    return *this;
  }
  std::vector<std::uint8_t> Finish() {
    Append(encoder_.Finish());
    return bytes_;
  }

 private:
  void Append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  track::serial::HalfBitEncoder encoder_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace testing_support
