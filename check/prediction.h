// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "check/replay/replayed_run.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"

namespace check {

// What a decoder would receive from the program on a recorded machine: the
// real clock-timed signal with its planning, on a clock that replays the
// recording (replay::Replay), read with a decoder's rules.
struct Prediction {
  // Operation mode's speed packets, for as long as the recording lasts,
  // and the share in each quarter of it: how much the machine changed
  // while it was measured, which a run after it may meet too.
  int operationSent = 0;
  int operationReceived = 0;
  std::vector<double> operationParts;
  // The address programming's write packets, the same length of time.
  int writeSent = 0;
  int writeReceived = 0;
  // A whole address programming from 3 to 5, each spoilt packet sent
  // again, within the program's budget of four times each phase's count.
  replay::ReplayedProgramming programming;

  double OperationShare() const;
  double WriteShare() const;
  // The packets sent again for spoilt ones, against those the script asks
  // for.
  double ResentShare() const;
};

// Told what the prediction is replaying now, before each part.
using ReplayStep = std::function<void(std::string_view what)>;

// `breaks`: the rests the signal takes on this machine, those of a
// real-time run where the priority is granted, none otherwise.
Prediction Predict(const track::StallProfile& profile, track::RealtimeBreaks breaks,
                   const ReplayStep& step = {});

}  // namespace check
