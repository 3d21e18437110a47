// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder on the real machine, for a moment: what it finds depends on
// the machine, so these check what holds anywhere.

#include "track/machine/stall_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "track/machine/realtime.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr auto kLength = 300ms;

struct Told {
  std::chrono::nanoseconds elapsed;
  std::chrono::nanoseconds total;
  int policy;
  std::vector<int> processors;
};

// Records on a thread of its own, noting at each call of the progress how
// the recording thread ran.
track::StallProfile Record(const track::RecordingPlace& place, std::vector<Told>& told,
                           std::chrono::nanoseconds length = kLength) {
  track::StallProfile profile;
  std::thread([&] {
    profile = track::RecordStalls(
        length,
        [&](std::chrono::nanoseconds elapsed, std::chrono::nanoseconds total) {
          int policy = -1;
          sched_param param{};
          ::pthread_getschedparam(::pthread_self(), &policy, &param);
          told.push_back({elapsed, total, policy, track::AllowedProcessors()});
        },
        place);
  }).join();
  return profile;
}

TEST(RecordStalls, KeepsEveryStallInsideTheRecordingInTimeOrder) {
  std::vector<Told> told;
  const track::StallProfile profile = Record({}, told);
  EXPECT_EQ(profile.duration, std::chrono::nanoseconds(kLength).count());
  std::int64_t previousEnd = 0;
  for (const track::Stall& stall : profile.stalls) {
    EXPECT_GE(stall.start, previousEnd);
    EXPECT_LT(stall.start, profile.duration);
    EXPECT_GT(stall.length, track::kStallAtLeast);
    previousEnd = stall.start + stall.length;
  }
  // Shorter than a second: told once, at the end.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.back().elapsed, kLength);
  EXPECT_EQ(told.back().total, kLength);
}

track::RecordingPlace Ordinary(std::optional<int> processor) {
  track::RecordingPlace place;
  place.realtime = false;
  place.processor = processor;
  return place;
}

// A real-time spin sleeps a millisecond every 5 ms here, some 60 times: a
// recorder that kept its sleeps would show as many stalls of a millisecond
// or more, where a spinning thread sees a handful at most.
TEST(RecordStalls, LeavesTheSleepsOfARealtimeSpinOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for the real-time spin that sleeps";
  std::vector<Told> told;
  track::RecordingPlace place;
  place.breaks = track::RealtimeBreaks{1ms, 5ms};
  const track::StallProfile profile = Record(place, told);
  ASSERT_EQ(told.back().policy, SCHED_FIFO);
  const auto millisecondOrMore = std::ranges::count_if(
      profile.stalls, [](const track::Stall& stall) { return stall.length >= 1'000'000; });
  EXPECT_LT(millisecondOrMore, 10) << "of " << profile.stalls.size() << " stalls";
}

TEST(RecordStalls, RunsAsTheSignalWouldThenAsItWasAsked) {
  std::vector<Told> told;
  Record({}, told, 50ms);
  Record(Ordinary(std::nullopt), told, 50ms);
  const std::vector<int> allowed = track::AllowedProcessors();
  Record(Ordinary(allowed.front()), told, 50ms);
  ASSERT_EQ(told.size(), 3u);
  if (::geteuid() == 0) {
    EXPECT_EQ(told[0].policy, SCHED_FIFO);
  }
  EXPECT_EQ(told[0].processors, allowed);
  EXPECT_EQ(told[1].policy, SCHED_OTHER);
  EXPECT_THAT(told[2].processors, ElementsAre(allowed.front()));
}

}  // namespace
