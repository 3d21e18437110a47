// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/packet.h"

#include "system/french_numbers.h"

namespace track::decode {
namespace {

std::string Us(Picoseconds duration) {
  return sys::FrenchDecimal(ToMicroseconds(duration), 1) + " µs";
}

std::string Binary(int byte) {
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i) {
    if ((byte >> (7 - i)) & 1) bits[static_cast<std::size_t>(i)] = '1';
  }
  return bits;
}

std::string OnesText(int count) {
  return std::to_string(count) + (count > 1 ? " bits à 1" : " bit à 1");
}

}  // namespace

bool TakenBySomeDecodersOnly(const Packet& packet) {
  return packet.ok() && packet.preamble < kPreambleEveryDecoderTakes;
}

bool ShortForAStation(const Packet& packet) {
  return packet.ok() && packet.preamble < PreambleNeeded(packet.bytes());
}

std::string DescribeFault(const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::kNone: return "";
    case FaultKind::kErrorByte: return "octet de contrôle faux, il faudrait " + Binary(fault.count);
    case FaultKind::kShortPreamble:
      return "préambule trop court : " + OnesText(fault.count) + " au lieu d'au moins " +
             std::to_string(fault.atLeast);
    case FaultKind::kEndBit:
      return "bit de fin de " + Us(fault.first) + " et " + Us(fault.second) +
             ", pas un bit à 1 (deux demi-bits de 52 à 64 µs, 6 µs d'écart au plus)";
    case FaultKind::kHalfOutOfRange:
      return "demi-bit de " + Us(fault.first) +
             ", ni d'un bit à 1 (52 à 64 µs) ni d'un zéro (90 à 10\u202f000 µs)";
    case FaultKind::kUnequalHalves:
      return "demi-bits d'un bit à 1 inégaux : " + Us(fault.first) + " et " + Us(fault.second) +
             " (6 µs d'écart au plus)";
    case FaultKind::kMixedHalves:
      return "demi-bits de " + Us(fault.first) + " et " + Us(fault.second) +
             " : ni un bit à 1 ni un zéro";
    case FaultKind::kZeroTooLong:
      return "zéro de " + Us(fault.first) + ", plus long que 12\u202f000 µs";
    case FaultKind::kTooFewBytes:
      return std::to_string(fault.count) + " octet" + (fault.count > 1 ? "s" : "") +
             " seulement, il en faut au moins 3";
    case FaultKind::kTooManyBytes:
      return "plus de " + std::to_string(kMaxPacketBytes) + " octets sans bit de fin";
    case FaultKind::kPowerCut: return "coupure du circuit au milieu du paquet";
    case FaultKind::kTraceEnd: return "la trace s'arrête au milieu du paquet";
  }
  return "";
}

std::string FormatBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const auto byte : bytes) {
    if (!text.empty()) text += ' ';
    text += Binary(byte);
  }
  return text;
}

}  // namespace track::decode
