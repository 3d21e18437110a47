// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "server/protocol/command.h"
#include "track/ack/acknowledgement.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

namespace server {

// The programming track, on the same output as the main one: each read or
// write powers the track, runs quendra-cv's service-mode sequence
// (ServiceTrack, ReadCv, WriteCv) with the acknowledgement, cuts the track
// again and answers. The caller has paused the main signal, the power off,
// and brings it back afterwards. Without a current sensor nothing is heard,
// and every answer is the protocol's -1.
class ProgrammingTrack {
 public:
  ProgrammingTrack(track::Signal& signal, track::AckListening* listening,
                   const track::AnswerLimits& limits)
      : signal_(signal), listening_(listening), limits_(limits) {}

  // The reply to a programming command (protocol::IsProgramming). Throws
  // track::TimingLost, the track cut, when the machine spoilt too many
  // packets; sys::SystemError when the port fails.
  std::string Run(const protocol::Command& command);

  // The reply the command gets when it could not run at all.
  static std::string Failed(const protocol::Command& command);

 private:
  track::Signal& signal_;
  track::AckListening* listening_;
  track::AnswerLimits limits_;
};

}  // namespace server
