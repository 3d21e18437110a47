// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_timing.h"

#include "run/print_line.h"

namespace run {

track::Timing ReadRunTiming(WindowServices& window, const track::Signal& signal,
                            const store::DataFolder& folder) {
  if (!signal.NeedsDelayCount()) {
    window.PrintLine(track::kClockTimingLine);
    return {};
  }
  const double q1 = folder.ReadDelayCount();
  window.PrintLine(Line("q1=", q1));
  return track::Timing::FromQ1(q1);
}

track::Timing RunTiming(const track::Signal& signal, const store::DataFolder& folder) {
  if (!signal.NeedsDelayCount()) return {};
  return track::Timing::FromQ1(folder.ReadDelayCount());
}

}  // namespace run
