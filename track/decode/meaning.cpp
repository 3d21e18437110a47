// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/meaning.h"

#include <vector>

#include "dcc/service_packets.h"

namespace track::decode {
namespace {

constexpr const char* kOther = "autre";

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

// 100DDDDD: F0 in the fifth bit, then F4, F3, F2, F1.
std::string FunctionGroupOne(std::uint8_t instruction) {
  std::vector<std::string> on;
  if ((instruction & 0x10) != 0) on.push_back("F0");
  for (int function = 1; function <= 4; ++function) {
    if ((instruction >> (function - 1)) & 1) on.push_back("F" + std::to_string(function));
  }
  std::string text = "fonctions F0 à F4 : ";
  if (on.empty()) return text + "toutes éteintes";
  for (std::size_t i = 0; i < on.size(); ++i) {
    if (i > 0) text += i + 1 == on.size() ? " et " : ", ";
    text += on[i];
  }
  return text + (on.size() == 1 ? " allumée" : " allumées");
}

std::string Instruction(std::span<const std::uint8_t> instruction) {
  if (instruction.size() != 1) return kOther;
  const std::uint8_t byte = instruction[0];
  if ((byte & 0xC0) == 0x40) return Speed(byte);
  if ((byte & 0xE0) == 0x80) return FunctionGroupOne(byte);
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
