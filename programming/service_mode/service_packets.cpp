// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_packets.h"

#include "dcc/cells.h"
#include "dcc/service_packets.h"

namespace service_mode {
namespace {

constexpr int kLowByte = 0xFF;

std::uint8_t BitData(int position, bool value, bool write) {
  return static_cast<std::uint8_t>(dcc::kBitOperationForm | (write ? dcc::kBitWriteFlag : 0) |
                                   (value ? dcc::kBitValueFlag : 0) |
                                   (position & dcc::kBitPositionMask));
}

}  // namespace

std::vector<BitCells> DirectModePacket(DirectMode mode, int cv, std::uint8_t data) {
  const int number = cv - 1;
  const BitCells instruction = ByteCells(static_cast<std::uint8_t>(
      dcc::kDirectModeForm | static_cast<int>(mode) << dcc::kInstructionShift |
      ((number >> 8) & dcc::kCvHighBitsMask)));
  const BitCells low = ByteCells(static_cast<std::uint8_t>(number & kLowByte));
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
