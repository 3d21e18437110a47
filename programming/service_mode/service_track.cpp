// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_track.h"

#include <cstdio>
#include <limits>

#include "programming/service_mode/service_packets.h"
#include "track/signal/good_packets.h"

namespace programming {
namespace {

// Room for every reading of an ask, each of its packets sent four times,
// so that nothing is allocated while bits go out.
constexpr int kRoomForResends = 4;

bool HasLongest(const track::AnswerLimits& limits) {
  return limits.longest != std::numeric_limits<std::int64_t>::max();
}

}  // namespace

ServiceTrack::ServiceTrack(track::Signal& signal, track::AckListening& listening,
                           const track::AnswerLimits& limits)
    : signal_(signal), listening_(listening), limits_(limits) {
  heard_.reserve(static_cast<std::size_t>(kRoomForResends * kServiceMode.packetsPerAsk() *
                                          kServiceMode.zeroBitsAfter));
}

void ServiceTrack::PowerOn() {
  track::SendGoodPackets(signal_, "la mise sous tension de la voie de programmation",
                         kServiceMode.powerOnPackets, resent_, [this] {
                           const bool whole =
                               signal_.SendPacket(kServiceMode.preamble, kResetPacket);
                           signal_.SendGap(kServiceMode.zeroBitsAfter);
                           return whole;
                         });
}

void ServiceTrack::SendListened(std::span<const BitCells> bytes, int count, std::string_view what) {
  track::SendGoodPackets(signal_, what, count, resent_, [&] {
    const bool whole = signal_.SendPacket(kServiceMode.preamble, bytes);
    listening_.SendGapListening(kServiceMode.zeroBitsAfter, heard_);
    return whole;
  });
}

track::Hearing ServiceTrack::Ask(std::span<const BitCells> command, std::string_view what) {
  ++asked_;
  heard_.clear();
  SendListened(kResetPacket, kServiceMode.resetsBefore, what);
  const std::size_t firstAfterCommand = heard_.size();
  SendListened(command, kServiceMode.commands, what);
  SendListened(kResetPacket, kServiceMode.recovery, what);
  return track::JudgeAnswer(heard_, heard_[firstAfterCommand].time, heard_.back().time, limits_);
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

std::string DescribeHearing(const track::Hearing& hearing, const track::AnswerLimits& limits) {
  switch (hearing.heard) {
    case track::Heard::kAnswer:
      return "le décodeur a répondu (impulsion de " + Milliseconds(hearing.longest) + ")";
    case track::Heard::kNoise:
      return "aucune réponse du décodeur, seulement des parasites sur la ligne d'acquittement "
             "(impulsion la plus longue " +
             Milliseconds(hearing.longest) + ", une réponse dure au moins " +
             Milliseconds(limits.shortest) + ")";
    case track::Heard::kTooLong:
      return "aucune réponse du décodeur, seulement des impulsions trop longues pour en être une "
             "(la plus longue " +
             Milliseconds(hearing.longest) +
             (HasLongest(limits) ? ", une réponse dure au plus " + Milliseconds(limits.longest) +
                                       " : si votre décodeur répond plus longtemps, donnez la "
                                       "durée à --ack-max"
                                 : std::string()) +
             ")";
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
