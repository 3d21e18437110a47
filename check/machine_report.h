// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "check/machine_facts.h"
#include "check/prediction.h"
#include "check/stall_figures.h"
#include "check/verdict.h"
#include "track/machine/stall_profile.h"

namespace check {

// The check of a machine before the track: what a recording of its stalls
// (track::RecordStalls, a thread spinning as the signal spins) says a
// decoder would receive from the program, and what to change.
//
// Everything here is worked out from a profile and the facts the system
// gives, with no clock and no port: the sources the signal's learner finds
// in it, the packets the real signal and its planner get through when the
// recording is replayed under them, the verdict and the advice. So the
// same report comes from a machine measured now and from a recording a user
// sent, and tests cover every verdict on recorded machines. The text and
// the JSON are two forms of that one report; the picture is drawn from it
// in check/picture, the only part that knows Qt.

struct MachineReport {
  StallFigures stalls;
  Prediction prediction;
  MachineFacts machine;
  Verdict verdict = Verdict::kInsufficient;
  std::vector<Advice> advice;
};

MachineReport ReportOn(const track::StallProfile& profile, const MachineFacts& machine,
                       const ReplayStep& step = {});

// The process's exit status for the verdict: 0 for « bon » and
// « utilisable », 1 for « insuffisant ».
int ExitStatus(Verdict verdict);

}  // namespace check
