// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_learner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/tick_profile.h"

namespace {

using testing::AllOf;
using testing::Contains;
using testing::Field;
using testing_support::kMs;
using testing_support::kUs;
using track::StallLearner;
using track::StallSource;

std::int64_t Jitter(std::int64_t i, std::int64_t most) { return (i * 7'919) % most; }

// What a spinning thread sees from `from` to `to`: a 4 ms tick at 1.234 ms,
// a 10 ms source at 7.777 ms, and stalls that keep no period.
void Machine(StallLearner& learner, std::int64_t from, std::int64_t to) {
  std::int64_t i = from / (kMs / 4);
  for (std::int64_t t = from; t < to; t += kMs / 4, ++i) {
    if (t % (4 * kMs) == 0)
      learner.Note(t + 1'234 * kUs + Jitter(i, 3 * kUs), 20 * kUs + Jitter(i, 9 * kUs));
    if (t % (10 * kMs) == 0) learner.Note(t + 7'777 * kUs, 30 * kUs);
    if (i % 7 == 3) learner.Note(t + 123 * kUs + Jitter(i * 31, 200 * kUs), 12 * kUs);
  }
}

auto SourceNear(std::int64_t period, std::int64_t phase) {
  return AllOf(Field(&StallSource::period, period),
               Field(&StallSource::phase,
                     testing::AllOf(testing::Ge(phase - 5 * kUs), testing::Le(phase + 5 * kUs))));
}

TEST(StallLearner, FindsEverySourceWithItsPeriodAndPhase) {
  StallLearner learner;
  learner.Restart(0);
  Machine(learner, 0, 2'000 * kMs);
  EXPECT_FALSE(learner.Forecast(2'000 * kMs).empty());
  const auto sources = learner.Sources();
  EXPECT_THAT(sources, Contains(SourceNear(4 * kMs, 1'235 * kUs)));
  EXPECT_THAT(sources, Contains(SourceNear(10 * kMs, 7'777 * kUs)));
  EXPECT_EQ(sources.size(), 2u);
}

TEST(StallLearner, ForecastsNothingBeforeTwoHundredMillisecondsWatched) {
  StallLearner learner;
  learner.Restart(0);
  Machine(learner, 0, 150 * kMs);
  EXPECT_TRUE(learner.Forecast(150 * kMs).empty());
  EXPECT_FALSE(learner.Learnt());
  Machine(learner, 150 * kMs, 250 * kMs);
  EXPECT_FALSE(learner.Forecast(250 * kMs).empty());
  EXPECT_TRUE(learner.Learnt());
}

TEST(StallLearner, NothingPeriodicInStallsThatKeepNoPeriod) {
  StallLearner learner;
  learner.Restart(0);
  std::int64_t t = 0;
  std::uint32_t random = 12'345;
  for (int i = 0; i < 2'000; ++i) {
    random = random * 1'103'515'245u + 12'345u;
    learner.Note(t += 500 * kUs + random % (1'000 * kUs), 30 * kUs);
  }
  EXPECT_TRUE(learner.Forecast(t).empty());
  EXPECT_TRUE(learner.Learnt());
}

TEST(StallLearner, ForgetsASourceThatStopped) {
  StallLearner learner;
  learner.Restart(0);
  Machine(learner, 0, 1'000 * kMs);
  ASSERT_FALSE(learner.Forecast(1'000 * kMs).empty());
  // Watched on, with nothing more seen.
  EXPECT_TRUE(learner.Forecast(1'000 * kMs + StallLearner::kMemory).empty());
}

TEST(StallLearner, AProcessorTakenAwayAtATickIsNoPartOfTheTicksWindow) {
  StallLearner learner;
  learner.Restart(0);
  // One tick in four the scheduler runs another program for 5 ms.
  const auto profile = testing_support::TickProfile(
      600 * kUs, [](std::int64_t i) { return i % 4 == 0 ? 5 * kMs : 25 * kUs; });
  for (const auto& stall : profile.stalls) learner.Note(stall.start, stall.length);
  const auto windows = learner.Forecast(profile.duration).windows();
  ASSERT_EQ(windows.size(), 5u);
  for (const auto& window : windows) EXPECT_LT(window.to - window.from, 100 * kUs);
}

TEST(StallLearner, TwoJumpsOneReadingApartAreOneStall) {
  StallLearner learner;
  learner.Restart(0);
  for (std::int64_t t = 0; t < 1'000 * kMs; t += 4 * kMs) {
    learner.Note(t + 600 * kUs, 80 * kUs);
    learner.Note(t + 680 * kUs + 40, 9 * kUs);
  }
  const auto windows = learner.Forecast(1'000 * kMs).windows();
  ASSERT_EQ(windows.size(), 5u);
  EXPECT_GE(windows[0].to - 600 * kUs, 89 * kUs) << "the window covers both jumps";
}

TEST(StallLearner, WhatARunSawCountsForTheNextOneSoonAfterButNotTheTimeBetween) {
  StallLearner learner;
  learner.Restart(0);
  Machine(learner, 0, 150 * kMs);
  learner.Forecast(150 * kMs);
  learner.Restart(1'000 * kMs);
  Machine(learner, 1'000 * kMs, 1'060 * kMs);
  EXPECT_FALSE(learner.Forecast(1'060 * kMs).empty()) << "210 ms watched in all";
  learner.Restart(60'000 * kMs);
  EXPECT_FALSE(learner.Learnt());
  EXPECT_TRUE(learner.Forecast(60'000 * kMs).empty());
}

}  // namespace
