// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dcc {

// The packets of service mode, bytes as the track carries them with the
// error byte last, which is not checked here.
//
// A direct-mode packet: 0111CCAA AAAAAAAA DDDDDDDD EEEEEEEE, the instruction
// CC on the CV numbered by the ten bits A, plus one. CC 01 verifies the byte
// D, 11 writes it, 10 works on one bit, D then 111KVBBB: K set writes, clear
// verifies, the bit BBB of the CV against the value V.
inline constexpr std::size_t kDirectModeBytes = 4;
inline constexpr std::uint8_t kDirectModeMask = 0b1111'0000;
inline constexpr std::uint8_t kDirectModeForm = 0b0111'0000;

inline constexpr int kInstructionShift = 2;
inline constexpr std::uint8_t kInstructionMask = 0b11;
inline constexpr std::uint8_t kVerifyByteCode = 0b01;
inline constexpr std::uint8_t kBitManipulationCode = 0b10;
inline constexpr std::uint8_t kWriteByteCode = 0b11;
inline constexpr std::uint8_t kCvHighBitsMask = 0b11;

inline constexpr std::uint8_t kBitOperationMask = 0b1110'0000;
inline constexpr std::uint8_t kBitOperationForm = 0b1110'0000;
inline constexpr std::uint8_t kBitWriteFlag = 0b0001'0000;
inline constexpr std::uint8_t kBitValueFlag = 0b0000'1000;
inline constexpr std::uint8_t kBitPositionMask = 0b0000'0111;

// The reset packet, 00000000 00000000 00000000, that puts a decoder into
// service mode.
inline constexpr std::size_t kResetBytes = 3;

enum class ServiceKind : std::uint8_t {
  kNone,  // neither a reset nor of the direct-mode form
  kReset,
  kVerifyByte,
  kWriteByte,
  kVerifyBit,
  kWriteBit,
  kUnknownInstruction,  // of the direct-mode form, an instruction no decoder takes
};

struct ServicePacket {
  ServiceKind kind = ServiceKind::kNone;
  int cv = 0;             // 1 to 1024, for the direct-mode form
  std::uint8_t data = 0;  // the third byte as sent
  int bit = 0;            // 0 to 7, for a bit instruction
  bool bitValue = false;  // for a bit instruction

  bool IsWrite() const { return kind == ServiceKind::kWriteByte || kind == ServiceKind::kWriteBit; }
  bool IsVerify() const {
    return kind == ServiceKind::kVerifyByte || kind == ServiceKind::kVerifyBit;
  }
  bool operator==(const ServicePacket&) const = default;
};

ServicePacket ParseServicePacket(std::span<const std::uint8_t> bytes);

// Whether the bytes have the direct-mode form: four bytes, the first
// 0111xxxx. An operations-mode packet of four bytes to a locomotive at 112
// to 127 has it too; only the long preamble tells them apart.
bool HasServiceModeForm(std::span<const std::uint8_t> bytes);

// The one-bits a command station must send before the packet's start bit:
// the long preamble for the direct-mode form, 14 for any other.
int PreambleNeeded(std::span<const std::uint8_t> bytes);

}  // namespace dcc
