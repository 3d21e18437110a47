// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "check/verdict.h"

namespace check {

// The check of a serial line. The UART times every cell, so the machine's
// stalls do not reach the signal; what can still go wrong is the writer
// coming back too late to keep its queue, and the line idling. The check
// streams idle packets with the track unpowered and notes how late the
// writer came back past its mark, against the margin the queue gives.
struct SerialLineFigures {
  std::string device;
  // The rate and the cell the device made, as the port states them.
  std::string rateNote;
  std::int64_t duration = 0;  // ns
  std::int64_t packets = 0;
  std::int64_t longestLate = 0;  // ns past the writer's mark, at most
  std::int64_t margin = 0;       // ns still queued at the mark
  std::int64_t underruns = 0;
};

// The margin held with room to spare, less than half of it taken, and
// no underrun: « bon ». The margin held: « utilisable ». The queue ran dry
// or the writer came back past the whole margin: « insuffisant ».
Verdict JudgeSerialLine(const SerialLineFigures& figures);

// The report as the user reads it in the terminal, in French: why the
// stalls do not matter here, the rate, the writer's lateness against its
// margin, the underruns, the verdict and what to do.
std::string SerialLineText(const SerialLineFigures& figures);

// The same as one JSON object on one line, for scripts:
//   verdict        "bon", "utilisable" or "insuffisant"
//   port           "serial", device, rate_note
//   seconds, packets, longest_late_us, margin_us, underruns
//   advice         [{kind, text}], kind close_busy_programs or
//                  nothing_to_change
std::string SerialLineJson(const SerialLineFigures& figures);

}  // namespace check
