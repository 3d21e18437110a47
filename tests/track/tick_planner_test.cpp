// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/tick_planner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr std::int64_t kOneHalf = 57'471;
constexpr std::int64_t kMost = 3 * kOneHalf;
const track::TickForecast kTick{1'000'000, 200'000, 27'000};

int Endangered(const track::TickForecast& forecast, std::int64_t zeroEnd, int halves) {
  int count = 0;
  for (int k = 0; k <= halves; ++k)
    count += track::InDanger(forecast, zeroEnd + k * kOneHalf) ? 1 : 0;
  return count;
}

TEST(InDanger, FromJustAfterTheEdgeToTheTicksLengthBeforeIt) {
  const std::int64_t tick = 3'200'000;
  EXPECT_TRUE(track::InDanger(kTick, tick));
  EXPECT_TRUE(track::InDanger(kTick, tick - track::kDangerAfterEdge));
  EXPECT_FALSE(track::InDanger(kTick, tick - track::kDangerAfterEdge - 1));
  EXPECT_TRUE(track::InDanger(kTick, tick + 27'000));
  EXPECT_FALSE(track::InDanger(kTick, tick + 27'001));
  EXPECT_FALSE(track::InDanger({}, tick));
}

TEST(PlanStretch, MovesARunOfOnesOutOfATicksWay) {
  // The fifth edge of the run falls 10 µs after a tick.
  const std::int64_t zeroEnd = 3'200'000 + 10'000 - 5 * kOneHalf;
  for (const int halves : {6, 36}) {
    ASSERT_GT(Endangered(kTick, zeroEnd, halves), 0);
    const std::int64_t stretch = track::PlanStretch(kTick, zeroEnd, kOneHalf, halves, kMost);
    EXPECT_EQ(stretch % track::kStretchStep, 0);
    EXPECT_EQ(Endangered(kTick, zeroEnd + stretch, halves), 0) << halves;
    // As little as it takes: every smaller step leaves an edge in danger.
    for (std::int64_t less = 0; less < stretch; less += track::kStretchStep) {
      EXPECT_GT(Endangered(kTick, zeroEnd + less, halves), 0) << halves << " " << less;
    }
  }
}

TEST(PlanStretch, NoStretchWhereNothingIsDue) {
  EXPECT_EQ(track::PlanStretch({}, 3'190'000, kOneHalf, 36, kMost), 0);
  EXPECT_EQ(track::PlanStretch(kTick, 3'230'000, kOneHalf, 6, kMost), 0);
}

TEST(PlanStretch, NeverBeyondItsBound) {
  // Ticks every 50 µs leave no room at all: the bound holds all the same.
  const track::TickForecast dense{50'000, 0, 27'000};
  const std::int64_t stretch = track::PlanStretch(dense, 1'000'000, kOneHalf, 36, 10'000);
  EXPECT_GE(stretch, 0);
  EXPECT_LE(stretch, 10'000);
  EXPECT_EQ(track::PlanStretch(kTick, 3'200'000 + 10'000 - 5 * kOneHalf, kOneHalf, 6, 0), 0);
}

std::int64_t Jitter(int i) { return (i * 7919) % 3'000; }

TEST(TickLearner, FindsPeriodPhaseAndLength) {
  struct Case {
    std::int64_t period;
    std::int64_t phase;
  };
  for (const Case test :
       {Case{1'000'000, 437'000}, Case{4'000'000, 1'990'000}, Case{1'000'000, 995'000}}) {
    track::TickLearner learner;
    std::int64_t now = 0;
    for (int i = 0; i < 80; ++i) {
      now = test.phase + i * test.period + Jitter(i);
      learner.Note(now, 20'000 + Jitter(i) * 3);
      if (i % 5 == 0) learner.Note(now + 123'457 * (i % 7 + 1), 9'000);  // not periodic
    }
    const auto forecast = learner.Forecast(now);
    EXPECT_EQ(forecast.period, test.period);
    EXPECT_LE(std::abs(forecast.phase % test.period - (test.phase + 1'500)), 2'500);
    EXPECT_GE(forecast.length, 25'000);
    EXPECT_LE(forecast.length, 32'000);
  }
}

TEST(TickLearner, ForecastsNothingWithoutPeriodicGaps) {
  track::TickLearner learner;
  EXPECT_EQ(learner.Forecast(0).period, 0);
  std::int64_t now = 0;
  for (int i = 0; i < 64; ++i) learner.Note(now += 123'457 + i * 7'919, 12'000);
  EXPECT_EQ(learner.Forecast(now).period, 0);
}

TEST(TickLearner, ForgetsTicksThatStopped) {
  track::TickLearner learner;
  for (int i = 0; i < 64; ++i) learner.Note(i * 1'000'000, 20'000);
  EXPECT_EQ(learner.Forecast(64'000'000).period, 1'000'000);
  EXPECT_EQ(learner.Forecast(64'000'000 + 600'000'000).period, 0);
}

}  // namespace
