// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/report_json.h"

#include "check/report_text.h"
#include "system/json_text.h"

namespace check {
namespace {

using sys::JsonList;
using sys::JsonNumber;
using sys::JsonObject;
using sys::JsonString;

constexpr double kUs = 1e3;
constexpr double kS = 1e9;

double Us(std::int64_t ns) { return static_cast<double>(ns) / kUs; }
double Seconds(std::int64_t ns) { return static_cast<double>(ns) / kS; }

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

std::string SourcesJson(const StallFigures& stalls) {
  return JsonList(stalls.sources, [](const track::StallSource& source) {
    return JsonObject()
        .Number("period_us", Us(source.period))
        .Number("phase_us", Us(source.phase))
        .Number("p50_us", Us(source.medianLength))
        .Number("p90_us", Us(source.longLength))
        .Json();
  });
}

void AddProgramming(JsonObject& json, const replay::ReplayedProgramming& run) {
  json.Flag("programming_completed", run.completed);
  if (run.completed) {
    json.Null("programming_stopped_at");
  } else {
    json.Text("programming_stopped_at", run.stoppedAt);
  }
  json.Number("programming_seconds", Seconds(run.length))
      .Whole("programming_packets", run.sent)
      .Whole("programming_resent", run.resent);
}

void AddMachine(JsonObject& json, const MachineFacts& machine) {
  json.Flag("realtime", machine.realtime)
      .MaybeWhole("quiet_processor", machine.quietProcessor)
      .MaybeWhole("signal_processor", machine.signalProcessor)
      .Raw("governors", JsonList(machine.governors, JsonString));
}

void AddStalls(JsonObject& json, const StallFigures& stalls) {
  json.Number("seconds", Seconds(stalls.duration))
      .Whole("stalls", stalls.stalls)
      .Number("other_stalls_per_second", stalls.OthersPerSecond())
      .Number("longest_other_us", Us(stalls.longestOther))
      .Whole("taken_away", stalls.takenAway)
      .Number("longest_us", Us(stalls.longest))
      .Raw("sources", SourcesJson(stalls));
}

std::string AdviceJson(const MachineReport& report) {
  return JsonList(report.advice, [&](Advice advice) {
    return JsonObject()
        .Text("kind", AdviceKind(advice))
        .Text("text", AdviceText(advice, report))
        .Json();
  });
}

}  // namespace

std::string ReportJson(const MachineReport& report) {
  const Prediction& prediction = report.prediction;
  JsonObject json;
  json.Text("verdict", VerdictWord(report.verdict))
      .Number("operation_share", prediction.OperationShare())
      .Raw("operation_share_by_quarter", JsonList(prediction.operationParts, JsonNumber))
      .Number("write_share", prediction.WriteShare());
  AddProgramming(json, prediction.programming);
  AddMachine(json, report.machine);
  AddStalls(json, report.stalls);
  json.Raw("advice", AdviceJson(report));
  return json.Line();
}

}  // namespace check
