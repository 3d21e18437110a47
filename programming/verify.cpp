// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/verify.h"

#include <array>
#include <cstdio>

#include "programming/packets.h"
#include "track/cells.h"

namespace programming {
namespace {

void SendListened(track::Signal& signal, track::AckListening& listening,
                  std::span<const BitCells> bytes, int times,
                  std::vector<track::AckSample>& heard) {
  for (int i = 0; i < times; ++i) {
    signal.SendPacket(kAsking.preamble, bytes);
    listening.SendGapListening(kAsking.zeroBitsAfter, heard);
  }
}

std::string Milliseconds(std::int64_t nanoseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(nanoseconds) / track::kMillisecond);
  std::string result = text;
  for (char& c : result) {
    if (c == '.') c = ',';
  }
  return result + " ms";
}

}  // namespace

BitCells BitVerifyCells(int position, bool value) {
  return ByteCells(static_cast<std::uint8_t>(0xE0 | (value ? 0x08 : 0) | (position & 0x07)));
}

BitCells ByteCells(std::uint8_t value) {
  BitCells cells{};
  for (int i = 0; i < 8; ++i) cells[i] = static_cast<std::int16_t>((value >> (7 - i)) & 1);
  return cells;
}

std::vector<BitCells> VerifyBytePacket(std::uint8_t value) {
  const BitCells data = ByteCells(value);
  return {VerifyByteInstructionCells, WriteCvCells, data,
          track::XorCells({VerifyByteInstructionCells, WriteCvCells, data})};
}

std::vector<BitCells> VerifyBitPacket(int position, bool value) {
  const BitCells data = BitVerifyCells(position, value);
  return {BitInstructionCells, WriteCvCells, data,
          track::XorCells({BitInstructionCells, WriteCvCells, data})};
}

track::Hearing AskDecoder(track::Signal& signal, track::AckListening& listening,
                          std::span<const BitCells> verifyPacket,
                          std::vector<track::AckSample>& heard) {
  const int packets = kAsking.resetsBefore + kAsking.verifies + kAsking.resetsAfter;
  heard.clear();
  heard.reserve(static_cast<std::size_t>(packets * kAsking.zeroBitsAfter));
  constexpr std::array reset{kResetCells, kResetCells, kResetCells};
  SendListened(signal, listening, reset, kAsking.resetsBefore, heard);
  const std::size_t firstAfterVerify = heard.size();
  SendListened(signal, listening, verifyPacket, kAsking.verifies, heard);
  SendListened(signal, listening, reset, kAsking.resetsAfter, heard);
  return track::JudgeAnswer(heard, heard[firstAfterVerify].time, heard.back().time);
}

std::string DescribeHearing(const track::Hearing& hearing) {
  switch (hearing.heard) {
    case track::Heard::kAnswer:
      return "le décodeur a répondu (impulsion de " + Milliseconds(hearing.longest) + ")";
    case track::Heard::kNoise:
      return "aucune réponse du décodeur, seulement des parasites sur la ligne d'acquittement "
             "(impulsion la plus longue " +
             Milliseconds(hearing.longest) + ", une réponse dure au moins " +
             Milliseconds(track::kShortestAnswer) + ")";
    case track::Heard::kTooLong:
      return "aucune réponse du décodeur, seulement des impulsions trop longues pour en être une "
             "(la plus longue " +
             Milliseconds(hearing.longest) + ")";
    case track::Heard::kNoAnswer:
      return "aucune réponse du décodeur (la ligne d'acquittement a bougé, mais pas pendant la "
             "vérification)";
    case track::Heard::kLineNeverMoved:
      return "la ligne d'acquittement n'a jamais bougé (aucun capteur branché ? vérifiez la ligne "
             "donnée à --ack)";
    case track::Heard::kLineStuck:
      return "la ligne d'acquittement est restée active tout du long (capteur mal branché, ou "
             "polarité inversée : essayez l'autre, avec ou sans « ! » devant le nom donné à --ack)";
  }
  return {};
}

}  // namespace programming
