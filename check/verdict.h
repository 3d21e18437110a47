// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "check/machine_facts.h"
#include "check/prediction.h"
#include "check/stall_figures.h"

namespace check {

// « bon »: an address programming completes with no more than a tenth of
// its packets sent again, and operation mode gets at least 95 % of its
// packets to a decoder. « utilisable »: a programming completes within
// its budget. « insuffisant »: it would stop.
enum class Verdict { kGood, kUsable, kInsufficient };

inline constexpr double kGoodResentAtMost = 0.10;
inline constexpr double kGoodOperationAtLeast = 0.95;

Verdict Judge(const Prediction& prediction);

// The verdict's word, as the user reads it and a script matches it: bon,
// utilisable, insuffisant.
std::string_view VerdictWord(Verdict verdict);

// What a user can change, from what was seen.
enum class Advice {
  kGrantRealtime,        // the priority was refused
  kCloseBusyPrograms,    // the processor was taken away for milliseconds, no priority kept it
  kGovernorPerformance,  // a governor that lets the processor slow down, on a machine not good
  kIsolateProcessor,     // the kernel's own stalls, on a machine not good with none isolated
  kAnotherMachine,       // not good, and nothing left to change on this one
  kNothingToChange,      // good, and nothing seen that calls for a change
};

// In the order a user had best try them.
std::vector<Advice> Advise(Verdict verdict, const StallFigures& stalls, const MachineFacts& facts);

}  // namespace check
