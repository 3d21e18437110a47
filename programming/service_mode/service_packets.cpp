// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_packets.h"

#include "dcc/cells.h"

namespace service_mode {
namespace {

constexpr std::uint8_t kDirectMode = 0x70;
constexpr std::uint8_t kBitData = 0xE0;  // 111 in front of K, D and the position
constexpr std::uint8_t kBitWrite = 0x10;
constexpr std::uint8_t kBitValue = 0x08;

std::uint8_t BitData(int position, bool value, bool write) {
  return static_cast<std::uint8_t>(kBitData | (write ? kBitWrite : 0) | (value ? kBitValue : 0) |
                                   (position & 0x07));
}

}  // namespace

std::vector<BitCells> DirectModePacket(DirectMode mode, int cv, std::uint8_t data) {
  const int number = cv - 1;
  const BitCells instruction = ByteCells(static_cast<std::uint8_t>(
      kDirectMode | static_cast<int>(mode) << 2 | ((number >> 8) & 0x03)));
  const BitCells low = ByteCells(static_cast<std::uint8_t>(number & 0xFF));
  const BitCells dataCells = ByteCells(data);
  return {instruction, low, dataCells, dcc::XorCells({instruction, low, dataCells})};
}

std::vector<BitCells> VerifyBytePacket(int cv, std::uint8_t value) {
  return DirectModePacket(DirectMode::kVerifyByte, cv, value);
}

std::vector<BitCells> WriteBytePacket(int cv, std::uint8_t value) {
  return DirectModePacket(DirectMode::kWriteByte, cv, value);
}

std::vector<BitCells> VerifyBitPacket(int cv, int position, bool value) {
  return DirectModePacket(DirectMode::kBitManipulation, cv, BitData(position, value, false));
}

std::vector<BitCells> WriteBitPacket(int cv, int position, bool value) {
  return DirectModePacket(DirectMode::kBitManipulation, cv, BitData(position, value, true));
}

}  // namespace service_mode
