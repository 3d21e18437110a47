// SPDX-License-Identifier: GPL-3.0-or-later
// A whole calibration, as the button runs it, on the virtual port with the
// machine's clock, then the rate test of the count it stored; a few times
// over, so the spread shows. Per run: the measurements the search took, how
// long it ran, the count it stored, and the rate the test found for that
// count beside the target. Takes some minutes: each measurement is 40000
// real cycles.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/null_window.h"
#include "bench/stats.h"
#include "calibration/calibration.h"
#include "calibration/rate_test.h"
#include "store/data_files.h"
#include "system/monotonic_clock.h"
#include "track/port/track_port.h"
#include "track/virtual/virtual_port.h"

namespace {

constexpr int kRuns = 3;

// Keeps the text area's lines and counts how often it was cleared: the
// calibration clears it once a measurement.
class BenchWindow final : public bench::NullWindow {
 public:
  void ClearTextArea() override {
    lines.clear();
    ++clears;
  }
  void PrintLine(std::string_view line) override { lines.emplace_back(line); }

  std::vector<std::string> lines;
  int clears = 0;
};

struct RunFigures {
  int measurements = 0;
  double seconds = 0;
  double stored = 0;
  double searchRate = 0;  // of the search's last measurement, 40000 cycles
  double testRate = 0;
};

// The number on the "f=" line of the text area.
double RateShown(const BenchWindow& window) {
  for (const auto& line : window.lines) {
    if (line.starts_with("f= ")) return std::strtod(line.c_str() + 3, nullptr);
  }
  return 0;
}

RunFigures CalibrateAndTest(const std::filesystem::path& folder) {
  const store::DataFolder data(folder);
  track::TrackPort port(std::make_unique<track::VirtualPort>());
  sys::MonotonicClock clock;

  RunFigures figures;
  BenchWindow search;
  const auto start = std::chrono::steady_clock::now();
  calibration::CalibrateDelayCount(search, port, clock, data);
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.measurements = search.clears;
  figures.stored = data.ReadDelayCount();
  figures.searchRate = RateShown(search);

  BenchWindow test;
  calibration::RunRateTest(test, port, clock, data);
  figures.testRate = RateShown(test);
  return figures;
}

double Deviation(double rate) { return (rate / calibration::kTargetRate - 1) * 100; }

// One figure of every run.
bench::Sample Over(const std::vector<RunFigures>& runs, double RunFigures::*figure) {
  std::vector<double> values;
  for (const RunFigures& run : runs) values.push_back(run.*figure);
  return bench::Sample(std::move(values));
}

}  // namespace

int main() {
  const auto folder =
      std::filesystem::temp_directory_path() / ("calibration_bench." + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);

  std::printf("calibration on the virtual port, target %.0f cycles/s, %d runs\n",
              calibration::kTargetRate, kRuns);
  std::printf("%4s %13s %10s %8s %10s %10s %9s\n", "run", "measurements", "time (s)", "stored",
              "search f", "test f", "vs 8700");
  std::vector<RunFigures> runs;
  for (int run = 1; run <= kRuns; ++run) {
    const RunFigures figures = CalibrateAndTest(folder);
    std::printf("%4d %13d %10.1f %8.0f %10.1f %10.1f %+8.2f%%\n", run, figures.measurements,
                figures.seconds, figures.stored, figures.searchRate, figures.testRate,
                Deviation(figures.testRate));
    std::fflush(stdout);
    runs.push_back(figures);
  }
  std::filesystem::remove_all(folder);

  const bench::Sample stored = Over(runs, &RunFigures::stored);
  const bench::Sample testRate = Over(runs, &RunFigures::testRate);
  const bench::Sample seconds = Over(runs, &RunFigures::seconds);
  std::printf(
      "spread: stored %.0f to %.0f, test f %.1f to %.1f (%+.2f%% to %+.2f%%), time %.1f to %.1f "
      "s\n",
      stored.Min(), stored.Max(), testRate.Min(), testRate.Max(), Deviation(testRate.Min()),
      Deviation(testRate.Max()), seconds.Min(), seconds.Max());
  return 0;
}
