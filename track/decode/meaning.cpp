// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/meaning.h"

#include <vector>

#include "dcc/service_packets.h"

namespace track::decode {
namespace {

constexpr const char* kOther = "autre";

// The instructions of S-9.2.1 read beside the 28-step speed and F0 to F4.
constexpr std::uint8_t kFunctionsF5ToF8 = 0xB0;   // 1011DDDD
constexpr std::uint8_t kFunctionsF9ToF12 = 0xA0;  // 1010DDDD
constexpr std::uint8_t kSpeed128 = 0x3F;          // then DSSSSSSS
constexpr std::uint8_t kFunctionsF13ToF20 = 0xDE;
constexpr std::uint8_t kFunctionsF21ToF28 = 0xDF;
constexpr std::uint8_t kCvOnMain = 0xE0;         // 1110CCVV VVVVVVVV DDDDDDDD
constexpr std::uint8_t kWriteByteOnMain = 0xEC;  // CC 11
constexpr std::uint8_t kBitOnMain = 0xE8;        // CC 10
constexpr std::uint8_t kWriteBitOnMain = 0xF0;   // 111KDBBB with K 1

std::string Direction(std::uint8_t instruction) {
  return (instruction & 0x20) != 0 ? "marche avant" : "marche arrière";
}

// 01DCSSSS: the direction D, then the speed in 28 steps, whose lowest bit is
// C: 0 and 1 stop, 2 and 3 stop at once, 4 to 31 are steps 1 to 28.
std::string Speed(std::uint8_t instruction) {
  const int value = ((instruction & 0x0F) << 1) | ((instruction >> 4) & 1);
  if (value <= 1) return "arrêt, " + Direction(instruction);
  if (value <= 3) return "arrêt d'urgence, " + Direction(instruction);
  return "vitesse " + std::to_string(value - 3) + " sur 28, " + Direction(instruction);
}

// 00111111 DSSSSSSS: the direction D, then the speed in 126 steps: 0
// stops, 1 stops at once, 2 to 127 are steps 1 to 126.
std::string Speed128(std::uint8_t data) {
  const std::string direction = (data & 0x80) != 0 ? "marche avant" : "marche arrière";
  const int value = data & 0x7F;
  if (value == 0) return "arrêt, " + direction;
  if (value == 1) return "arrêt d'urgence, " + direction;
  return "vitesse " + std::to_string(value - 1) + " sur 126, " + direction;
}

// The functions `first` to `last` of a group, those of `on` lit.
std::string Functions(int first, int last, const std::vector<int>& on) {
  std::string text = "fonctions F" + std::to_string(first) + " à F" + std::to_string(last) + " : ";
  if (on.empty()) return text + "toutes éteintes";
  for (std::size_t i = 0; i < on.size(); ++i) {
    if (i > 0) text += i + 1 == on.size() ? " et " : ", ";
    text += "F" + std::to_string(on[i]);
  }
  return text + (on.size() == 1 ? " allumée" : " allumées");
}

// The functions from `first` on whose bits are set among the `count`
// lowest of `bits`, the lowest bit the first function.
std::string FunctionBits(int first, int count, unsigned bits) {
  std::vector<int> on;
  for (int i = 0; i < count; ++i) {
    if ((bits >> i) & 1) on.push_back(first + i);
  }
  return Functions(first, first + count - 1, on);
}

// 100DDDDD: F0 in the fifth bit, then F4, F3, F2, F1.
std::string FunctionGroupOne(std::uint8_t instruction) {
  std::vector<int> on;
  if ((instruction & 0x10) != 0) on.push_back(0);
  for (int function = 1; function <= 4; ++function) {
    if ((instruction >> (function - 1)) & 1) on.push_back(function);
  }
  return Functions(0, 4, on);
}

// 1110CCVV VVVVVVVV DDDDDDDD: a CV written on the main track, byte (CC 11)
// or bit (CC 10, then 111KDBBB with K 1 for a write).
std::string WriteOnMain(std::span<const std::uint8_t> instruction) {
  const int cv = (((instruction[0] & 0x03) << 8) | instruction[1]) + 1;
  const std::string prefix = "voie principale : écriture ";
  if ((instruction[0] & 0xFC) == kWriteByteOnMain)
    return prefix + "du CV " + std::to_string(cv) + " = " + std::to_string(instruction[2]);
  const std::uint8_t data = instruction[2];
  if ((instruction[0] & 0xFC) != kBitOnMain || (data & 0xF0) != kWriteBitOnMain) return kOther;
  return prefix + "du bit " + std::to_string(data & 0x07) + " du CV " + std::to_string(cv) + " = " +
         ((data & 0x08) != 0 ? "1" : "0");
}

std::string Instruction(std::span<const std::uint8_t> instruction) {
  const std::uint8_t byte = instruction.empty() ? 0 : instruction[0];
  if (instruction.size() == 1) {
    if ((byte & 0xC0) == 0x40) return Speed(byte);
    if ((byte & 0xE0) == 0x80) return FunctionGroupOne(byte);
    if ((byte & 0xF0) == kFunctionsF5ToF8) return FunctionBits(5, 4, byte);
    if ((byte & 0xF0) == kFunctionsF9ToF12) return FunctionBits(9, 4, byte);
  }
  if (instruction.size() == 2) {
    if (byte == kSpeed128) return Speed128(instruction[1]);
    if (byte == kFunctionsF13ToF20) return FunctionBits(13, 8, instruction[1]);
    if (byte == kFunctionsF21ToF28) return FunctionBits(21, 8, instruction[1]);
  }
  if (instruction.size() == 3 && (byte & 0xF0) == kCvOnMain) return WriteOnMain(instruction);
  return kOther;
}

std::string DirectMode(const dcc::ServicePacket& packet) {
  const std::string prefix = "mode service : ";
  const std::string action = packet.IsWrite() ? "écriture" : "vérification";
  const std::string cv = std::to_string(packet.cv);
  switch (packet.kind) {
    case dcc::ServiceKind::kWriteByte:
    case dcc::ServiceKind::kVerifyByte:
      return prefix + action + " du CV " + cv + " = " + std::to_string(packet.data);
    case dcc::ServiceKind::kWriteBit:
    case dcc::ServiceKind::kVerifyBit:
      return prefix + action + " du bit " + std::to_string(packet.bit) + " du CV " + cv + " = " +
             (packet.bitValue ? "1" : "0");
    default: return kOther;
  }
}

}  // namespace

std::string DescribePacket(std::span<const std::uint8_t> bytes, int preamble) {
  if (bytes.size() < 3) return kOther;
  const auto payload = bytes.first(bytes.size() - 1);
  const std::uint8_t address = payload[0];
  if (payload.size() == 2 && address == 0xFF && payload[1] == 0x00) return "repos";
  if (dcc::ParseServicePacket(bytes).kind == dcc::ServiceKind::kReset)
    return "réinitialisation des décodeurs";
  if (preamble >= kServiceModePreamble && dcc::HasServiceModeForm(bytes)) {
    return DirectMode(dcc::ParseServicePacket(bytes));
  }
  if (address == 0x00) {
    const auto meaning = Instruction(payload.subspan(1));
    return meaning == kOther ? kOther : "diffusion à toutes les locos : " + meaning;
  }
  if (address <= 0x7F) {
    const auto meaning = Instruction(payload.subspan(1));
    return meaning == kOther ? kOther : "loco " + std::to_string(address) + " : " + meaning;
  }
  if (address >= 0xC0 && address <= 0xE7 && payload.size() >= 3) {
    const int longAddress = ((address & 0x3F) << 8) | payload[1];
    const auto meaning = Instruction(payload.subspan(2));
    return meaning == kOther
               ? kOther
               : "loco " + std::to_string(longAddress) + " (adresse longue) : " + meaning;
  }
  return kOther;
}

std::string DescribePacket(const Packet& packet) {
  if (!packet.ok() && packet.fault.kind != FaultKind::kShortPreamble) return "paquet défectueux";
  return DescribePacket(packet.bytes(), packet.preamble);
}

}  // namespace track::decode
