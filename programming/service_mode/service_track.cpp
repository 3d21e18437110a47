// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_track.h"

#include <algorithm>
#include <limits>

#include "programming/service_mode/service_packets.h"
#include "system/french_numbers.h"
#include "track/port/port.h"
#include "track/signal/good_packets.h"

namespace service_mode {
namespace {

// Room for every reading of one attempt at a question: a reading every
// 100 µs at the most, for packets as far apart as they may be.
constexpr std::int64_t kReadingsPerPacket = kMostPacketSpacing / 100'000;

bool HasLongest(const track::AnswerLimits& limits) {
  return limits.longest != std::numeric_limits<std::int64_t>::max();
}

}  // namespace

ServiceTrack::ServiceTrack(track::Signal& signal, track::AckListening& listening,
                           const track::AnswerLimits& limits, const ServiceModeFrame& frame)
    : signal_(signal), listening_(listening), limits_(limits), frame_(frame) {
  heard_.reserve(static_cast<std::size_t>(kReadingsPerPacket * frame_.packetsPerAsk()));
  signal_.LimitPacketDelay(kMostServicePacketDelay);
  listening_.KeepFedWith(frame_.preamble, kResetPacket, frame_.zeroBitsAfter);
}

ServiceTrack::~ServiceTrack() {
  signal_.LimitPacketDelay(track::kNoPacketDelayLimit);
  listening_.KeepFedWith(0, {}, 0);
}

void ServiceTrack::PowerOn() {
  track::SendGoodPackets(signal_, "la mise sous tension de la voie de programmation",
                         frame_.powerOnPackets, resent_, [this] {
                           const bool whole = signal_.SendPacket(frame_.preamble, kResetPacket);
                           signal_.SendGap(frame_.zeroBitsAfter);
                           return whole;
                         });
}

bool ServiceTrack::SendListened(std::span<const BitCells> bytes) {
  const bool whole = signal_.SendPacket(frame_.preamble, bytes);
  const std::int64_t end = listening_.Now();
  ++sent_;
  if (!whole) ++spoilt_;
  const bool onTime = !lastEnd_ || end - *lastEnd_ <= kMostPacketSpacing;
  if (!onTime) {
    ++late_;
    longestSpacing_ = std::max(longestSpacing_, end - *lastEnd_);
  }
  lastEnd_ = end;
  signal_.SendGap(frame_.zeroBitsAfter);
  return whole && onTime;
}

bool ServiceTrack::SendRun(std::span<const BitCells> bytes, int count) {
  for (int i = 0; i < count; ++i) {
    if (!SendListened(bytes)) return false;
  }
  return true;
}

bool ServiceTrack::TryAsk(std::span<const BitCells> command) {
  heard_.clear();
  lastEnd_.reset();
  ++attempts_;
  const int sentBefore = sent_;
  const track::HearingScope hearing(listening_, heard_);
  bool whole = SendRun(kResetPacket, frame_.resetsBefore) && SendRun(command, 1);
  windowStart_ = lastEnd_.value_or(0);
  whole = whole && SendRun(command, frame_.commands - 1) && SendRun(kResetPacket, frame_.recovery);
  windowEnd_ = listening_.Now();
  if (!whole) resent_ += sent_ - sentBefore;
  return whole;
}

track::Hearing ServiceTrack::Ask(std::span<const BitCells> command, std::string_view what) {
  ++asked_;
  sent_ = 0;
  attempts_ = 0;
  spoilt_ = 0;
  late_ = 0;
  longestSpacing_ = 0;
  const int most = kSendingsPerAskPacket * frame_.packetsPerAsk();
  while (!TryAsk(command)) {
    if (sent_ + frame_.packetsPerAsk() > most) StopAsking(what);
  }
  return track::JudgeAnswer(heard_, windowStart_, windowEnd_, limits_);
}

namespace {

// "3 paquets abîmés par la machine", "2 paquets arrivés trop tard (jusqu'à
// 25,3 ms après le précédent)", or both joined by "et".
std::string WhatBroke(int spoilt, int late, std::int64_t longest) {
  std::string text;
  if (spoilt > 0) {
    text = sys::FrenchWhole(spoilt) +
           (spoilt == 1 ? " paquet abîmé par la machine" : " paquets abîmés par la machine");
  }
  if (late > 0) {
    text += (text.empty() ? "" : " et ") + sys::FrenchWhole(late) +
            (late == 1 ? " paquet arrivé" : " paquets arrivés") + " trop tard (jusqu'à " +
            Milliseconds(longest) + " après le précédent)";
  }
  return text;
}

}  // namespace

void ServiceTrack::StopAsking(std::string_view what) {
  signal_.WriteLines(track::kPowerOff);
  throw track::TimingLost(
      "Cette machine ne peut pas tenir le rythme du mode service en ce moment : pendant " +
      std::string(what) + ", aucun des " + sys::FrenchWhole(attempts_) +
      " essais n'a fait passer ses " + sys::FrenchWhole(frame_.packetsPerAsk()) +
      " paquets à la suite, chacun intact et à moins de " + Milliseconds(kMostPacketSpacing) +
      " du précédent (" + WhatBroke(spoilt_, late_, longestSpacing_) + " sur " +
      sys::FrenchWhole(sent_) + " partis), alors qu'un décodeur quitte le mode service " +
      Milliseconds(kServiceModeLapse) +
      " après le dernier paquet valide.\nLe circuit est coupé. Fermez les programmes qui "
      "occupent la machine, puis recommencez.");
}

std::string Milliseconds(std::int64_t nanoseconds) {
  return sys::FrenchDecimal(static_cast<double>(nanoseconds) / track::kMillisecond, 1) + " ms";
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

}  // namespace service_mode
