// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "calibration/rate.h"
#include "calibration/square_cycle.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "system/clock.h"
#include "track/port/track_port.h"
#include "track/signal/delay.h"
#include "track/signal/timing.h"

// The calibration gives the delay count q1 its meaning in time on this
// machine. It drives D0 as a square wave, each half one Delay of a trial
// count, times a run of cycles on the clock, and moves the count until the
// wave falls to 8700 cycles per second: one cycle then lasts about 114.9 µs,
// so each half is the 57.5 µs of half a one-bit. The count found goes to
// freq.txt, where every run of the track reads it. The rate test runs the
// stored count once more, longer, and shows what it gives.
//
// Both run inside the click that starts them and know the window only as
// WindowServices; they throw on failure and leave showing it to the window.
namespace calibration {

inline constexpr double kTargetRate = static_cast<double>(track::kOneBitRate);
inline constexpr int kCalibrationCycles = 40'000;

struct SearchStage {
  std::int64_t step;
  bool stepsBack;
};

// The fine stage keeps its last count: it is the first one slow enough.
inline constexpr SearchStage kSearchStages[] = {{500, true}, {50, true}, {5, false}};

// The end of the search: "f=" and "p=" under the last measurement's line,
// the count in freq.txt, and "Fréquence réglée.".
void StoreFoundCount(services::WindowServices& window, const store::DataFolder& folder,
                     std::int64_t p, double f);

// Clears the text area and prints "p=" with the count about to be measured.
void ShowMeasuredCount(services::WindowServices& window, std::int64_t p);

// Clears the text area, prints "p=" with the count, runs the square wave for
// kCalibrationCycles cycles with it and returns the cycles per second. The
// clock is read just before the first cycle and just after the last.
template <sys::Clock Clock>
double MeasureCycleRate(services::WindowServices& window, track::TrackPort& port, Clock& clock,
                        std::int64_t p) {
  ShowMeasuredCount(window, p);
  const std::int64_t iterations = track::DelayIterations(static_cast<double>(p));
  const std::int64_t start = clock.Now();
  const int cycles = RunSquareCycles(port, iterations, kCalibrationCycles);
  const std::int64_t end = clock.Now();
  return CycleRate(cycles, end - start);
}

// The search in three stages of steps 500, 50 and 5, from a count of 1: each
// stage climbs while the rate stays strictly above kTargetRate; the first two
// then take one step back, so the next, finer stage starts again from the
// last count that was still too fast. The count stored is the first of the
// finest stage whose rate is at or below the target. It prints "f=" and "p="
// under the last measurement's line, stores the count in freq.txt and shows
// "Fréquence réglée.". When freq.txt cannot be written, the error thrown
// carries the count, so minutes of searching are not lost.
template <sys::Clock Clock>
void CalibrateDelayCount(services::WindowServices& window, track::TrackPort& port, Clock& clock,
                         const store::DataFolder& folder) {
  std::int64_t p = 1;
  double f = 0;
  for (const SearchStage& stage : kSearchStages) {
    while ((f = MeasureCycleRate(window, port, clock, p)) > kTargetRate) p += stage.step;
    if (stage.stepsBack) p -= stage.step;
  }
  StoreFoundCount(window, folder, p, f);
}

}  // namespace calibration
