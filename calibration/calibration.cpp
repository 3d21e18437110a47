// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration.h"

#include "calibration/rate.h"
#include "calibration/square_cycle.h"
#include "run/print_line.h"
#include "system/file_error.h"
#include "track/signal/delay.h"

namespace calibration {
namespace {

struct Stage {
  std::int64_t step;
  bool stepsBack;
};

// The fine stage keeps its last count: it is the first one slow enough.
constexpr Stage kStages[] = {{500, true}, {50, true}, {5, false}};

void StoreDelayCount(const store::DataFolder& folder, std::int64_t p) {
  try {
    folder.WriteDelayCount(p);
  } catch (const sys::FileError& error) {
    throw sys::FileError(error.file(), error.error(),
                         std::string(error.what()) + " Le compte trouvé, " + std::to_string(p) +
                             ", n'a pas été enregistré : notez-le pour l'écrire à la main dans « " +
                             store::kDelayCountFile + " ».");
  }
}

}  // namespace

double MeasureCycleRate(run::WindowServices& window, track::TrackPort& port, Clock& clock,
                        std::int64_t p) {
  window.ClearTextArea();
  window.PrintLine(run::Line("p=", p));
  const std::int64_t iterations = track::DelayIterations(static_cast<double>(p));
  const double start = clock.Seconds();
  const int cycles = RunSquareCycles(port, iterations, kCalibrationCycles);
  const double end = clock.Seconds();
  return CycleRate(cycles, end - start);
}

void CalibrateDelayCount(run::WindowServices& window, track::TrackPort& port, Clock& clock,
                         const store::DataFolder& folder) {
  std::int64_t p = 1;
  double f = 0;
  for (const Stage& stage : kStages) {
    while ((f = MeasureCycleRate(window, port, clock, p)) > kTargetRate) p += stage.step;
    if (stage.stepsBack) p -= stage.step;
  }
  window.PrintLine(run::Line("f=", RateText(f)));
  window.PrintLine(run::Line("p=", p));
  StoreDelayCount(folder, p);
  window.ShowMessage("Fréquence réglée.");
}

}  // namespace calibration
