// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/prediction.h"

#include "check/replay/replay.h"
#include "track/machine/stall_forecast.h"

namespace check {
namespace {

double Share(std::int64_t part, std::int64_t whole) {
  return whole <= 0 ? 0 : static_cast<double>(part) / static_cast<double>(whole);
}

constexpr int kParts = 4;
constexpr bool kPlanning = true;

// The recording from `from` for `length` ns, its stalls from 0: both whole
// numbers of the 20 ms cycle, so that every source keeps its phase.
track::StallProfile Part(const track::StallProfile& profile, std::int64_t from,
                         std::int64_t length) {
  track::StallProfile part;
  part.duration = length;
  for (const track::Stall& stall : profile.stalls) {
    if (stall.start < from) continue;
    if (stall.start + stall.length > from + length) break;
    part.stalls.push_back({stall.start - from, stall.length});
  }
  return part;
}

// Operation mode on each quarter of the recording in turn.
void PredictOperation(const track::StallProfile& profile, track::RealtimeBreaks breaks,
                      Prediction& prediction) {
  const std::int64_t part = profile.duration / kParts / track::kStallCycle * track::kStallCycle;
  for (int i = 0; i < kParts; ++i) {
    const std::int64_t from = i * part;
    const std::int64_t length = i + 1 < kParts ? part : profile.duration - from;
    const track::StallProfile piece = Part(profile, from, length);
    const auto operation =
        replay::Replay(piece, length, replay::ReplayedPackets::kOperation, kPlanning, breaks);
    prediction.operationSent += operation.sent;
    prediction.operationReceived += operation.line.received;
    prediction.operationParts.push_back(operation.share());
  }
}

}  // namespace

double Prediction::OperationShare() const { return Share(operationReceived, operationSent); }
double Prediction::WriteShare() const { return Share(writeReceived, writeSent); }
double Prediction::ResentShare() const {
  return Share(programming.resent, programming.sent - programming.resent);
}

Prediction Predict(const track::StallProfile& profile, track::RealtimeBreaks breaks,
                   const ReplayStep& step) {
  const auto tell = [&](std::string_view what) {
    if (step) step(what);
  };
  Prediction prediction;
  tell("le mode exploitation");
  PredictOperation(profile, breaks, prediction);
  tell("les paquets d'écriture");
  const auto write =
      replay::Replay(profile, profile.duration, replay::ReplayedPackets::kWrite, kPlanning, breaks);
  prediction.writeSent = write.sent;
  prediction.writeReceived = write.line.received;
  tell("une programmation d'adresse");
  prediction.programming = replay::ReplayAddressProgramming(profile, kPlanning, breaks);
  return prediction;
}

}  // namespace check
