// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "dcc/cells.h"

namespace dcc {

// The bits of a packet in the order they go out, read from its framing
// without building a list: the preamble's one-bits, each byte behind a
// zero-bit, the end bit.
// The byte the track carries for eight cells: a nonzero cell goes out as a
// one-bit.
inline std::uint8_t ByteOnTrack(const BitCells& cells) {
  std::uint8_t byte = 0;
  for (const auto cell : cells) byte = static_cast<std::uint8_t>((byte << 1) | (cell != 0 ? 1 : 0));
  return byte;
}

class PacketBits {
 public:
  PacketBits(int preamble, std::span<const BitCells> bytes)
      : preamble_(preamble < 0 ? 0 : preamble), bytes_(bytes) {}

  int size() const { return preamble_ + static_cast<int>(bytes_.size()) * 9 + 1; }

  bool One(int bit) const {
    if (bit < preamble_) return true;
    const int inBytes = bit - preamble_;
    const auto byte = static_cast<std::size_t>(inBytes / 9);
    if (byte >= bytes_.size()) return true;  // the end bit
    const int place = inBytes % 9;
    return place != 0 && bytes_[byte][static_cast<std::size_t>(place - 1)] != 0;
  }

  // One-bits in a row from `bit` on, up to the end of the packet.
  int OnesFrom(int bit) const {
    int ones = 0;
    while (bit + ones < size() && One(bit + ones)) ++ones;
    return ones;
  }
  // Zero-bits in a row from `bit` on.
  int ZerosFrom(int bit) const {
    int zeros = 0;
    while (bit + zeros < size() && !One(bit + zeros)) ++zeros;
    return zeros;
  }

 private:
  int preamble_;
  std::span<const BitCells> bytes_;
};

}  // namespace dcc
