// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_timing.h"

#include "run/print_line.h"

namespace run {

track::Timing RunTiming(const track::Signal& signal, const store::DataFolder& folder) {
  if (!signal.NeedsDelayCount()) return {};
  return track::Timing::FromQ1(folder.ReadDelayCount());
}

track::Timing ReadAndShowRunTiming(services::WindowServices& window, const track::Signal& signal,
                                   const store::DataFolder& folder) {
  const track::Timing timing = RunTiming(signal, folder);
  if (signal.NeedsDelayCount()) {
    window.PrintLine(Line("q1=", timing.q1));
  } else {
    window.PrintLine("q1= horloge (demi-bit " + track::OneHalfText() + ")");
  }
  return timing;
}

}  // namespace run
