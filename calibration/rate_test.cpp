// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/rate_test.h"

#include "calibration/rate.h"
#include "calibration/square_cycle.h"
#include "run/print_line.h"
#include "track/signal/delay.h"

namespace calibration {

void RunRateTest(run::WindowServices& window, track::TrackPort& port, Clock& clock,
                 const store::DataFolder& folder) {
  window.ClearTextArea();
  const double q1 = folder.ReadDelayCount();
  window.PrintLine(run::Line("q1=", q1));
  const std::int64_t iterations = track::DelayIterations(q1);
  const double start = clock.Seconds();
  const int cycles = RunSquareCycles(port, iterations, kTestCycles);
  // Inside the measured time, as the user sees it: the "q1=" line goes as
  // the cycles end.
  window.ClearTextArea();
  const double dt = clock.Seconds() - start;
  window.PrintLine(run::Line("dt=", SecondsText(dt)));
  window.PrintLine(run::Line("f=", RateText(CycleRate(cycles, dt))));
}

}  // namespace calibration
