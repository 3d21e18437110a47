// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "track/machine/realtime.h"

namespace check {

// What the system says of how the signal would run on it, beside what the
// recording shows.
struct MachineFacts {
  bool realtime = false;         // SCHED_FIFO granted to the signal's thread
  track::RealtimeBreaks breaks;  // the rests a real-time run takes here; none without
  // The processors the program may run on; the quiet one among them
  // (track::QuietProcessor), isolated (isolcpus) or only kept from the tick
  // (nohz_full); and the one the signal is held on, an isolated one
  // (track::SignalProcessor).
  std::vector<int> processors;
  std::optional<int> quietProcessor;
  bool quietIsolated = false;
  std::optional<int> signalProcessor;
  // The frequency governors of those processors, each named once; empty
  // where the system does not say (no cpufreq, as in many virtual
  // machines).
  std::vector<std::string> governors;
};

// The facts of this machine for a signal that was granted real-time
// priority or not. `cpuFolder` is /sys/devices/system/cpu and
// `kernelFolder` /proc/sys/kernel. Throws sys::FileError, naming the
// file, for a file of theirs that is there but cannot be read.
MachineFacts ReadMachineFacts(bool realtime,
                              const std::filesystem::path& cpuFolder = "/sys/devices/system/cpu",
                              const std::filesystem::path& kernelFolder = "/proc/sys/kernel");

}  // namespace check
