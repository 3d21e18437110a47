// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/report_json.h"

#include <cstdio>

#include "check/report_text.h"
#include "store/json_text.h"

namespace check {
namespace {

using store::JsonString;

constexpr double kUs = 1e3;
constexpr double kS = 1e9;

std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Us(std::int64_t ns) { return Number(static_cast<double>(ns) / kUs); }

std::string_view AdviceKind(Advice advice) {
  switch (advice) {
    case Advice::kGrantRealtime: return "grant_realtime";
    case Advice::kCloseBusyPrograms: return "close_busy_programs";
    case Advice::kGovernorPerformance: return "governor_performance";
    case Advice::kIsolateProcessor: return "isolate_processor";
    case Advice::kAnotherMachine: return "another_machine";
    case Advice::kNothingToChange: return "nothing_to_change";
  }
  return {};
}

// [a,b,c] of each item as `item` writes it.
template <typename Items, typename Write>
std::string List(const Items& items, Write item) {
  std::string text = "[";
  for (const auto& each : items) text += (text.size() > 1 ? "," : "") + item(each);
  return text + "]";
}

std::string SourcesJson(const StallFigures& stalls) {
  return List(stalls.sources, [](const track::StallSource& source) {
    return "{\"period_us\":" + Us(source.period) + ",\"phase_us\":" + Us(source.phase) +
           ",\"p50_us\":" + Us(source.medianLength) + ",\"p90_us\":" + Us(source.longLength) + "}";
  });
}

std::string ProgrammingJson(const programming::ReplayedProgramming& run) {
  return ",\"programming_completed\":" + std::string(run.completed ? "true" : "false") +
         ",\"programming_stopped_at\":" + (run.completed ? "null" : JsonString(run.stoppedAt)) +
         ",\"programming_seconds\":" + Number(static_cast<double>(run.length) / kS) +
         ",\"programming_packets\":" + std::to_string(run.sent) +
         ",\"programming_resent\":" + std::to_string(run.resent);
}

std::string MachineJson(const MachineFacts& machine) {
  return ",\"realtime\":" + std::string(machine.realtime ? "true" : "false") +
         ",\"quiet_processor\":" +
         (machine.quietProcessor ? std::to_string(*machine.quietProcessor) : "null") +
         ",\"signal_processor\":" +
         (machine.signalProcessor ? std::to_string(*machine.signalProcessor) : "null") +
         ",\"governors\":" +
         List(machine.governors, [](const std::string& name) { return JsonString(name); });
}

std::string StallsJson(const StallFigures& stalls) {
  return ",\"seconds\":" + Number(static_cast<double>(stalls.duration) / kS) +
         ",\"stalls\":" + std::to_string(stalls.stalls) +
         ",\"other_stalls_per_second\":" + Number(stalls.OthersPerSecond()) +
         ",\"longest_other_us\":" + Us(stalls.longestOther) +
         ",\"taken_away\":" + std::to_string(stalls.takenAway) +
         ",\"longest_us\":" + Us(stalls.longest) + ",\"sources\":" + SourcesJson(stalls);
}

}  // namespace

std::string ReportJson(const MachineReport& report) {
  const Prediction& prediction = report.prediction;
  return "{\"verdict\":" + JsonString(std::string(VerdictWord(report.verdict))) +
         ",\"operation_share\":" + Number(prediction.OperationShare()) +
         ",\"operation_share_by_quarter\":" + List(prediction.operationParts, Number) +
         ",\"write_share\":" + Number(prediction.WriteShare()) +
         ProgrammingJson(prediction.programming) + MachineJson(report.machine) +
         StallsJson(report.stalls) + ",\"advice\":" +
         List(report.advice,
              [&](Advice advice) {
                return "{\"kind\":" + JsonString(std::string(AdviceKind(advice))) +
                       ",\"text\":" + JsonString(AdviceText(advice, report)) + "}";
              }) +
         "}\n";
}

}  // namespace check
