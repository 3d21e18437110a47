// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calibration/rate.h"
#include "calibration/square_cycle.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "system/clock.h"
#include "track/port/track_port.h"
#include "track/signal/delay.h"

namespace calibration {

inline constexpr int kTestCycles = 50'000;

// Clears the text area, reads q1 from freq.txt and shows it on a "q1=" line.
double ShowStoredCount(services::WindowServices& window, const store::DataFolder& folder);
// The "dt=" and "f=" lines of cycles that took `nanoseconds`.
void ShowRate(services::WindowServices& window, int cycles, std::int64_t nanoseconds);

// Runs the square wave with the stored q1 for kTestCycles cycles, the loop
// of a calibration measurement made longer, and leaves two lines: "dt=" with
// the seconds it took and "f=" with the cycles per second. Reads freq.txt
// before anything goes to the port, so a missing, empty or unreadable file
// stops it with the port untouched. Writes no file.
template <sys::Clock Clock>
void RunRateTest(services::WindowServices& window, track::TrackPort& port, Clock& clock,
                 const store::DataFolder& folder) {
  const std::int64_t iterations = track::DelayIterations(ShowStoredCount(window, folder));
  const std::int64_t start = clock.Now();
  const int cycles = RunSquareCycles(port, iterations, kTestCycles);
  // Inside the measured time, as the user sees it: the "q1=" line goes as
  // the cycles end.
  window.ClearTextArea();
  ShowRate(window, cycles, clock.Now() - start);
}

}  // namespace calibration
