// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/rate_test.h"

#include "calibration/rate.h"
#include "run/print_line.h"

namespace calibration {

double ShowStoredCount(services::WindowServices& window, const store::DataFolder& folder) {
  window.ClearTextArea();
  const double q1 = folder.ReadDelayCount();
  window.PrintLine(run::Line("q1=", q1));
  return q1;
}

void ShowRate(services::WindowServices& window, int cycles, std::int64_t nanoseconds) {
  window.PrintLine(run::Line("dt=", SecondsText(nanoseconds)));
  window.PrintLine(run::Line("f=", RateText(CycleRate(cycles, nanoseconds))));
}

}  // namespace calibration
