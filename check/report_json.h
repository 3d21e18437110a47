// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "check/machine_report.h"

namespace check {

// The report as one JSON object on one line, for scripts. Times in µs,
// shares from 0 to 1:
//   verdict              "bon", "utilisable" or "insuffisant"
//   operation_share      operation mode's packets a decoder would receive
//   operation_share_by_quarter  the same in each quarter of the recording
//   write_share          the programming's write packets it would receive
//   programming_completed, programming_stopped_at (null when it completes),
//   programming_seconds, programming_packets, programming_resent
//   realtime             whether real-time priority was granted
//   quiet_processor      an isolated or nohz_full processor, or null
//   signal_processor     the isolated one the signal is held on, or null
//   governors            the frequency governors the system names (maybe none)
//   sources              [{period_us, phase_us, p50_us, p90_us}]
//   seconds, stalls, other_stalls_per_second, longest_other_us,
//   taken_away, longest_us
//   advice               [{kind, text}], kind one of grant_realtime,
//                        close_busy_programs, governor_performance,
//                        isolate_processor, another_machine, nothing_to_change
std::string ReportJson(const MachineReport& report);

}  // namespace check
