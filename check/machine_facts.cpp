// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/machine_facts.h"

#include <algorithm>

#include "system/kernel_file.h"

namespace check {
namespace {

std::vector<std::string> Governors(const std::vector<int>& processors,
                                   const std::filesystem::path& cpuFolder) {
  std::vector<std::string> governors;
  for (const int processor : processors) {
    const auto governor = sys::KernelFileLine(cpuFolder / ("cpu" + std::to_string(processor)) /
                                              "cpufreq" / "scaling_governor");
    if (governor && !governor->empty() &&
        std::find(governors.begin(), governors.end(), *governor) == governors.end()) {
      governors.push_back(*governor);
    }
  }
  return governors;
}

bool Isolated(int processor, const std::filesystem::path& cpuFolder) {
  const auto list = sys::KernelFileLine(cpuFolder / "isolated");
  const auto processors = list ? track::ParseProcessorList(*list) : std::nullopt;
  return processors && std::ranges::find(*processors, processor) != processors->end();
}

}  // namespace

MachineFacts ReadMachineFacts(bool realtime, const std::filesystem::path& cpuFolder,
                              const std::filesystem::path& kernelFolder) {
  MachineFacts facts;
  facts.realtime = realtime;
  if (realtime) facts.breaks = track::BreaksFor(track::ReadRealtimeThrottle(kernelFolder));
  facts.processors = track::AllowedProcessors();
  facts.quietProcessor = track::QuietProcessor(facts.processors, cpuFolder);
  facts.quietIsolated = facts.quietProcessor && Isolated(*facts.quietProcessor, cpuFolder);
  facts.signalProcessor = track::SignalProcessor(cpuFolder);
  facts.governors = Governors(facts.processors, cpuFolder);
  return facts;
}

}  // namespace check
