// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/verdict.h"

#include <algorithm>

namespace check {
namespace {

constexpr std::string_view kPerformance = "performance";

bool SlowingGovernor(const MachineFacts& facts) {
  return std::ranges::any_of(facts.governors,
                             [](const std::string& governor) { return governor != kPerformance; });
}

}  // namespace

Verdict Judge(const Prediction& prediction) {
  if (!prediction.programming.completed) return Verdict::kInsufficient;
  if (prediction.ResentShare() <= kGoodResentAtMost &&
      prediction.OperationShare() >= kGoodOperationAtLeast) {
    return Verdict::kGood;
  }
  return Verdict::kUsable;
}

std::string_view VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::kGood: return "bon";
    case Verdict::kUsable: return "utilisable";
    case Verdict::kInsufficient: return "insuffisant";
  }
  return "insuffisant";
}

std::vector<Advice> Advise(Verdict verdict, const StallFigures& stalls, const MachineFacts& facts) {
  std::vector<Advice> advice;
  if (!facts.realtime) advice.push_back(Advice::kGrantRealtime);
  // Under real-time priority no ordinary program takes the processor: the
  // long stalls left come from the kernel or from a virtual machine's host.
  if (!facts.realtime && stalls.takenAway > 0) advice.push_back(Advice::kCloseBusyPrograms);
  const bool good = verdict == Verdict::kGood;
  if (!good && SlowingGovernor(facts)) advice.push_back(Advice::kGovernorPerformance);
  // A processor kept apart needs another for the rest of the machine.
  if (!good && !facts.signalProcessor && facts.processors.size() > 1)
    advice.push_back(Advice::kIsolateProcessor);
  if (advice.empty()) advice.push_back(good ? Advice::kNothingToChange : Advice::kAnotherMachine);
  return advice;
}

}  // namespace check
