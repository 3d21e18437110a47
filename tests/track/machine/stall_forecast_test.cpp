// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_forecast.h"

#include <gtest/gtest.h>

namespace {

using track::kStallCycle;
using track::StallForecast;
using track::StallWindow;

std::vector<std::pair<std::int64_t, std::int64_t>> Windows(const StallForecast& forecast) {
  std::vector<std::pair<std::int64_t, std::int64_t>> windows;
  for (const StallWindow& window : forecast.windows()) windows.emplace_back(window.from, window.to);
  return windows;
}

TEST(StallForecast, KeepsWindowsInOrderAndMergesThoseThatOverlap) {
  StallForecast forecast;
  forecast.Add({5'000'000, 5'050'000});
  forecast.Add({1'000'000, 1'030'000});
  forecast.Add({5'040'000, 5'080'000});
  forecast.Add({900'000, 1'010'000});
  forecast.Add({3'000'000, 6'000'000});  // reaches over the one at 5 ms
  EXPECT_EQ(Windows(forecast), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                   {900'000, 1'030'000}, {3'000'000, 6'000'000}}));
}

TEST(StallForecast, TakesAWindowAtItsPlaceInTheCycle) {
  StallForecast forecast;
  forecast.Add({3 * kStallCycle + 400'000, 3 * kStallCycle + 450'000});
  EXPECT_EQ(Windows(forecast),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{400'000, 450'000}}));
}

struct ClearCase {
  std::int64_t edge;
  std::int64_t clearFrom;
};

class ClearFrom : public ::testing::TestWithParam<ClearCase> {};

// Windows at 1.00–1.05 ms and at 19.99–20.02 ms, reaching round into the
// next cycle, seen 7 cycles on.
TEST_P(ClearFrom, IsTheEdgeItselfOrTheFirstTimeAfterTheWindowThatHoldsIt) {
  StallForecast forecast;
  forecast.Add({1'000'000, 1'050'000});
  forecast.Add({19'990'000, 20'020'000});
  const std::int64_t cycle = 7 * kStallCycle;
  EXPECT_EQ(forecast.ClearFrom(cycle + GetParam().edge), cycle + GetParam().clearFrom);
  EXPECT_EQ(forecast.Endangers(cycle + GetParam().edge), GetParam().edge != GetParam().clearFrom);
}

INSTANTIATE_TEST_SUITE_P(
    InAndAroundTheWindows, ClearFrom,
    ::testing::Values(ClearCase{999'999, 999'999}, ClearCase{1'000'000, 1'050'001},
                      ClearCase{1'050'000, 1'050'001}, ClearCase{1'050'001, 1'050'001},
                      ClearCase{19'989'999, 19'989'999}, ClearCase{19'995'000, 20'020'001},
                      ClearCase{10'000, 20'001}, ClearCase{20'001, 20'001}));

TEST(StallForecast, AnEmptyForecastEndangersNothing) {
  EXPECT_FALSE(StallForecast{}.Endangers(12'345'678));
}

}  // namespace
