// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dcc/bit_cells.h"
#include "dcc/service_packets.h"

namespace service_mode {

using dcc::BitCells;

// The bytes of every packet of service mode, error byte last, as the cells
// the bit layer sends.

// A byte as eight cells, the most significant first.
constexpr BitCells ByteCells(std::uint8_t value) {
  BitCells cells{};
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<std::int16_t>((value >> (7 - i)) & 1);
  return cells;
}

// The decoder reset packet, which puts a decoder in service mode and keeps
// it there.
inline constexpr std::array<BitCells, 3> kResetPacket{};

// Direct mode: 0111CCAA AAAAAAAA DDDDDDDD, where CC is what is done and the
// ten bits A the CV number less one (CV 1 to 1024).
enum class DirectMode : std::uint8_t {
  kVerifyByte = dcc::kVerifyByteCode,
  kBitManipulation = dcc::kBitManipulationCode,  // the data byte is 111KDBBB
  kWriteByte = dcc::kWriteByteCode,
};

std::vector<BitCells> DirectModePacket(DirectMode mode, int cv, std::uint8_t data);

// "Does the CV hold this byte?" and "the CV now holds this byte".
std::vector<BitCells> VerifyBytePacket(int cv, std::uint8_t value);
std::vector<BitCells> WriteBytePacket(int cv, std::uint8_t value);

// The same for one bit, 0 to 7: the data byte 111KDBBB with K 0 to verify
// and 1 to write, D the bit's value and BBB its position.
std::vector<BitCells> VerifyBitPacket(int cv, int position, bool value);
std::vector<BitCells> WriteBitPacket(int cv, int position, bool value);

}  // namespace service_mode
