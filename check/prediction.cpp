// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/prediction.h"

#include "track/replay.h"

namespace check {
namespace {

double Share(std::int64_t part, std::int64_t whole) {
  return whole <= 0 ? 0 : static_cast<double>(part) / static_cast<double>(whole);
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
  constexpr bool kPlanning = true;
  Prediction prediction;
  tell("le mode exploitation");
  const auto operation = track::Replay(profile, profile.duration,
                                       track::ReplayedPackets::kOperation, kPlanning, breaks);
  prediction.operationSent = operation.sent;
  prediction.operationReceived = operation.line.received;
  tell("les paquets d'écriture");
  const auto write =
      track::Replay(profile, profile.duration, track::ReplayedPackets::kWrite, kPlanning, breaks);
  prediction.writeSent = write.sent;
  prediction.writeReceived = write.line.received;
  tell("une programmation d'adresse");
  prediction.programming = programming::ReplayAddressProgramming(profile, kPlanning, breaks);
  return prediction;
}

}  // namespace check
