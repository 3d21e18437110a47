// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/stall_figures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/recorded_machines.h"
#include "tests/support/tick_profile.h"

namespace track {

void PrintTo(const StallSource& source, std::ostream* out) {
  *out << "every " << source.period << " ns at " << source.phase << ", " << source.medianLength
       << " / " << source.longLength;
}

}  // namespace track

namespace {

using testing::AllOf;
using testing::Contains;
using testing::Field;
using testing::Ge;
using testing::Le;
using testing_support::AddStalls;
using testing_support::kMs;
using testing_support::kUs;
using testing_support::SharedProfile;
using track::StallSource;

// A 4 ms tick of 30 µs at 1 ms into its period for two seconds, and among
// its stalls a few that keep no period: short ones that spoil nothing,
// and long ones, one of them the processor taken away.
track::StallProfile TickAndStrays() {
  auto profile = testing_support::TickProfile(1 * kMs, [](std::int64_t) { return 30 * kUs; });
  AddStalls(profile, testing_support::PeriodicStalls(100 * kMs, 50'300 * kUs,
                                                     [](std::int64_t) { return 3 * kUs; }));
  AddStalls(profile,
            {track::Stall{2'500 * kUs, 40 * kUs},  // before any forecast
             track::Stall{777'700 * kUs, 1'500 * kUs}, track::Stall{1'502'300 * kUs, 80 * kUs}});
  return profile;
}

TEST(FigureStalls, CountsTheStallsThatMaySpoilABitAndThatNoSourceForecasts) {
  const auto figures = check::FigureStalls(TickAndStrays());
  EXPECT_EQ(figures.others, 3u);
  EXPECT_EQ(figures.longestOther, 1'500 * kUs);
  EXPECT_DOUBLE_EQ(figures.OthersPerSecond(), 1.5);
  EXPECT_EQ(figures.takenAway, 1u);
  EXPECT_EQ(figures.longest, 1'500 * kUs);
  EXPECT_EQ(figures.stalls, TickAndStrays().stalls.size());
  ASSERT_EQ(figures.sources.size(), 1u);
  EXPECT_EQ(figures.sources[0].period, 4 * kMs);
  EXPECT_NEAR(static_cast<double>(figures.sources[0].phase), 1 * kMs, 10 * kUs);
  EXPECT_EQ(figures.sources[0].medianLength, 30 * kUs);
}

TEST(FigureStalls, AMachineWithoutASourceHasEveryLongStallForOther) {
  track::StallProfile profile;
  profile.duration = 1'000 * kMs;
  for (std::int64_t t = 0; t < 100; ++t)
    profile.stalls.push_back({t * 9'871 * kUs + 333 * kUs, (10 + t % 7) * kUs});
  const auto figures = check::FigureStalls(profile);
  EXPECT_TRUE(figures.sources.empty());
  EXPECT_EQ(figures.others, 100u);
  EXPECT_EQ(figures.takenAway, 0u);
}

auto Source(std::int64_t period) {
  return AllOf(Field(&StallSource::period, period),
               Field(&StallSource::longLength, AllOf(Ge(20 * kUs), Le(150 * kUs))));
}

TEST(FigureStalls, OnTheRecordedQuietMachineFindsItsSourcesAndNothingTakenAway) {
  REQUIRE_PROFILE(profile, "idle-hz250.csv");
  const auto figures = check::FigureStalls(*profile);
  EXPECT_THAT(figures.sources, Contains(Source(4 * kMs)));
  EXPECT_THAT(figures.sources, Contains(Source(10 * kMs)));
  EXPECT_EQ(figures.takenAway, 0u);
  EXPECT_LT(figures.longest, 1 * kMs);
  // Most stalls come from the sources: of 589 a second, far fewer are left.
  EXPECT_GT(figures.OthersPerSecond(), 10);
  EXPECT_LT(figures.OthersPerSecond(), 200);
}

TEST(FigureStalls, OnTheRecordedLoadedMachineSeesTheProcessorTakenAwayForMilliseconds) {
  REQUIRE_PROFILE(profile, "load-hz250.csv");
  const auto figures = check::FigureStalls(*profile);
  EXPECT_THAT(figures.sources, Contains(Source(4 * kMs)));
  EXPECT_GE(figures.takenAway, 100u);
  EXPECT_GE(figures.longest, 4 * kMs);
  EXPECT_GE(figures.longestOther, 4 * kMs);
}

}  // namespace
