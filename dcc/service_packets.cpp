// SPDX-License-Identifier: GPL-3.0-or-later
#include "dcc/service_packets.h"

#include "dcc/preambles.h"

namespace dcc {
namespace {

ServiceKind KindOf(std::uint8_t instruction, std::uint8_t data) {
  switch (instruction) {
    case kVerifyByteCode: return ServiceKind::kVerifyByte;
    case kWriteByteCode: return ServiceKind::kWriteByte;
    case kBitManipulationCode:
      if ((data & kBitOperationMask) != kBitOperationForm) return ServiceKind::kUnknownInstruction;
      return (data & kBitWriteFlag) != 0 ? ServiceKind::kWriteBit : ServiceKind::kVerifyBit;
    default: return ServiceKind::kUnknownInstruction;
  }
}

bool IsReset(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kResetBytes && bytes[0] == 0 && bytes[1] == 0;
}

}  // namespace

bool HasServiceModeForm(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kDirectModeBytes && (bytes[0] & kDirectModeMask) == kDirectModeForm;
}

int PreambleNeeded(std::span<const std::uint8_t> bytes) {
  return HasServiceModeForm(bytes) ? kLongPreamble : kPreambleNeeded;
}

ServicePacket ParseServicePacket(std::span<const std::uint8_t> bytes) {
  ServicePacket packet;
  if (IsReset(bytes)) packet.kind = ServiceKind::kReset;
  if (!HasServiceModeForm(bytes)) return packet;
  const auto instruction =
      static_cast<std::uint8_t>((bytes[0] >> kInstructionShift) & kInstructionMask);
  packet.data = bytes[2];
  packet.kind = KindOf(instruction, packet.data);
  packet.cv = ((bytes[0] & kCvHighBitsMask) << 8 | bytes[1]) + 1;
  if (packet.kind == ServiceKind::kVerifyBit || packet.kind == ServiceKind::kWriteBit) {
    packet.bit = packet.data & kBitPositionMask;
    packet.bitValue = (packet.data & kBitValueFlag) != 0;
  }
  return packet;
}

}  // namespace dcc
