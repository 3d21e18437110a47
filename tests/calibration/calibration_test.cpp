// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/calibration/rig.h"

namespace {

using calibration_test::AreSquareCycles;
using calibration_test::RateModel;
using calibration_test::Rig;

constexpr std::size_t kWritesPerMeasurement = 80'000;
// The least rate above 8700 that a measurement tells apart on a clock of
// whole nanoseconds: its cycles end a nanosecond sooner than at 8700 (the
// model clock rounds the half left over up).
const double kCyclesInNanoseconds = calibration::kCalibrationCycles * 1e9;
const double kJustAboveTarget =
    kCyclesInNanoseconds / (std::ceil(kCyclesInNanoseconds / 8700.0) - 1.5);
const double kEqualReadings = std::numeric_limits<double>::infinity();

// The counts from `from` to `to` in steps of `step`, both ends included.
std::vector<double> Counts(double from, double to, double step) {
  std::vector<double> counts;
  for (double count = from; count <= to; count += step) counts.push_back(count);
  return counts;
}

std::vector<double> Joined(std::initializer_list<std::vector<double>> stages) {
  std::vector<double> counts;
  for (const auto& stage : stages) counts.insert(counts.end(), stage.begin(), stage.end());
  return counts;
}

std::string CountLine(double count) {
  return "p= " + std::to_string(static_cast<long long>(count));
}

struct SearchCase {
  const char* name;
  RateModel rate;
  std::vector<double> measured;
  long long stored;
  std::string rateLine;
};

void PrintTo(const SearchCase& test, std::ostream* out) { *out << test.name; }

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, MeasuresEachStageAndStoresTheFirstSlowEnoughCount) {
  const SearchCase& test = GetParam();
  Rig rig(test.rate);
  calibration::CalibrateDelayCount(rig.window, rig.port, rig.clock, rig.data);

  EXPECT_EQ(rig.clock.counts, test.measured);
  // During each measurement the text area holds only its "p=" line.
  std::vector<std::vector<std::string>> duringEach;
  for (const double count : test.measured) duringEach.push_back({CountLine(count)});
  EXPECT_EQ(rig.clock.linesAtStart, duringEach);
  EXPECT_EQ(rig.clock.linesAtEnd, duringEach);

  const std::string storedLine = "p= " + std::to_string(test.stored);
  EXPECT_EQ(rig.window.lines, (std::vector<std::string>{storedLine, test.rateLine, storedLine}));
  EXPECT_EQ(rig.folder.Read("freq.txt"), std::to_string(test.stored) + "\r\n");
  EXPECT_EQ(rig.window.messages, std::vector<std::string>{"Fréquence réglée."});

  EXPECT_EQ(rig.writes.size(), kWritesPerMeasurement * test.measured.size());
  EXPECT_TRUE(AreSquareCycles(rig.writes));
}

INSTANTIATE_TEST_SUITE_P(
    Calibration, Search,
    ::testing::Values(
        // Too fast up to 260: 1 and 501, back to 1; 1 to 301, back to 251;
        // 251, 256, 261.
        SearchCase{"FastUpTo260", [](double p) { return p <= 260 ? 9000.0 : 8600.0; },
                   Joined({{1, 501}, Counts(1, 301, 50), {251, 256, 261}}), 261, "f= 8600.0"},
        // 8700 itself is slow enough and ends every stage; the least rate
        // above it the clock tells apart is not. Already slow enough at 1, so the search goes down
        // to -499 and climbs from there with empty delays.
        SearchCase{"ExactTargetEndsEachStage",
                   [](double p) { return p < 1 ? kJustAboveTarget : 8700.0; },
                   Joined({{1}, Counts(-499, 1, 50), Counts(-49, 1, 5)}), 1, "f= 8700.0"},
        SearchCase{"SlowEnoughEverywhere",
                   [](double) { return 8000.0; },
                   {1, -499, -549},
                   -549,
                   "f= 8000.0"},
        // Equal readings are taken as too fast, like any rate above 8700.
        SearchCase{"EqualReadingsCountAsTooFast",
                   [](double p) { return p < 1 ? kEqualReadings : 8000.0; },
                   Joined({{1}, Counts(-499, 1, 50), Counts(-49, 1, 5)}), 1, "f= 8000.0"}),
    [](const ::testing::TestParamInfo<SearchCase>& testInfo) {
      return std::string(testInfo.param.name);
    });

TEST(Calibration, TheTargetRateIsSlowEnoughAndTheNextOneTheClockTellsIsNot) {
  // The model clock's promise that the two boundary cases above rest on.
  Rig rig([](double) { return 8700.0; });
  const double atTarget = calibration::MeasureCycleRate(rig.window, rig.port, rig.clock, 1);
  EXPECT_LE(atTarget, 8700.0);
  EXPECT_NEAR(atTarget, 8700.0, 1e-3);
  Rig above([](double) { return kJustAboveTarget; });
  EXPECT_GT(calibration::MeasureCycleRate(above.window, above.port, above.clock, 1), 8700.0);
}

}  // namespace
