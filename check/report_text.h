// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "check/machine_report.h"

namespace check {

// The report as the user reads it in the terminal, in French: the sources,
// the other stalls, the priority, the processor and the governor, what a
// decoder would receive, the verdict and the advice, each line whole.
std::string ReportText(const MachineReport& report);

// One piece of advice, with how to follow it and the README section that
// explains it.
std::string AdviceText(Advice advice, const MachineReport& report);

// The verdict in a sentence: « bon » and why.
std::string VerdictSentence(const MachineReport& report);

// A time in ms to the µs, without the zeros after it: 4 ms, 3,333 ms,
// 0,5 ms.
std::string FrenchMilliseconds(std::int64_t nanoseconds);

}  // namespace check
