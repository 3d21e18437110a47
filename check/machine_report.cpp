// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/machine_report.h"

namespace check {

MachineReport ReportOn(const track::StallProfile& profile, const MachineFacts& machine,
                       const ReplayStep& step) {
  MachineReport report;
  report.stalls = FigureStalls(profile);
  report.prediction = Predict(profile, machine.breaks, step);
  report.machine = machine;
  report.verdict = Judge(report.prediction);
  report.advice = Advise(report.verdict, report.stalls, machine);
  return report;
}

int ExitStatus(Verdict verdict) { return verdict == Verdict::kInsufficient ? 1 : 0; }

}  // namespace check
