// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ack/acknowledgement.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using track::Heard;
using track::kMillisecond;

constexpr std::int64_t kEvery = 100'000;  // a reading every 0.1 ms

// Readings every 0.1 ms from 0 to 30 ms, active from `from` to `to`.
std::vector<track::AckSample> LineActive(std::int64_t from, std::int64_t to) {
  std::vector<track::AckSample> samples;
  for (std::int64_t time = 0; time <= 30 * kMillisecond; time += kEvery) {
    samples.push_back({time, from <= time && time <= to});
  }
  return samples;
}

struct PulseCase {
  const char* what;
  std::int64_t from, to;  // the pulse
  Heard heard;
};

void PrintTo(const PulseCase& test, std::ostream* out) { *out << test.what; }

class JudgesAPulse : public ::testing::TestWithParam<PulseCase> {};

// The window runs from 5 to 25 ms.
TEST_P(JudgesAPulse, ByItsLengthAndWhereItBegins) {
  const auto hearing = track::JudgeAnswer(LineActive(GetParam().from, GetParam().to),
                                          5 * kMillisecond, 25 * kMillisecond);
  EXPECT_EQ(hearing.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Pulses, JudgesAPulse,
    ::testing::Values(
        PulseCase{"6 ms: an answer", 8 * kMillisecond, 14 * kMillisecond, Heard::kAnswer},
        PulseCase{"4 ms exactly: an answer", 8 * kMillisecond, 12 * kMillisecond, Heard::kAnswer},
        PulseCase{"3.9 ms: noise", 8 * kMillisecond, 11'900'000, Heard::kNoise},
        PulseCase{"begun at the window's last reading", 25 * kMillisecond, 30 * kMillisecond,
                  Heard::kAnswer},
        PulseCase{"6 ms before the window", 0, 4'900'000, Heard::kNoAnswer},
        PulseCase{"into the window from before it", 1 * kMillisecond, 9 * kMillisecond,
                  Heard::kNoAnswer},
        PulseCase{"after the window", 25'100'000, 30 * kMillisecond, Heard::kNoAnswer},
        PulseCase{"never", -1, -1, Heard::kLineNeverMoved},
        PulseCase{"all along", 0, 30 * kMillisecond, Heard::kLineStuck}));

struct LimitCase {
  const char* what;
  std::vector<std::pair<std::int64_t, std::int64_t>> pulses;  // from, to
  Heard heard;
};

void PrintTo(const LimitCase& test, std::ostream* out) { *out << test.what; }

class WithALongestAnswer : public ::testing::TestWithParam<LimitCase> {};

// The window runs from 5 to 25 ms; an answer lasts 4 to 8 ms.
TEST_P(WithALongestAnswer, APulseLongerThanItIsNoAnswer) {
  auto samples = LineActive(-1, -1);
  for (auto& sample : samples) {
    for (const auto& [from, to] : GetParam().pulses)
      sample.active = sample.active || (from <= sample.time && sample.time <= to);
  }
  const auto hearing = track::JudgeAnswer(samples, 5 * kMillisecond, 25 * kMillisecond,
                                          {4 * kMillisecond, 8 * kMillisecond});
  EXPECT_EQ(hearing.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Pulses, WithALongestAnswer,
    ::testing::Values(
        LimitCase{"6 ms", {{8 * kMillisecond, 14 * kMillisecond}}, Heard::kAnswer},
        LimitCase{"8 ms exactly", {{8 * kMillisecond, 16 * kMillisecond}}, Heard::kAnswer},
        LimitCase{"8.1 ms", {{8 * kMillisecond, 16'100'000}}, Heard::kTooLong},
        LimitCase{"into the end of the readings",
                  {{10 * kMillisecond, 40 * kMillisecond}},
                  Heard::kTooLong},
        LimitCase{"too long, then an answer",
                  {{6 * kMillisecond, 16 * kMillisecond}, {18 * kMillisecond, 24 * kMillisecond}},
                  Heard::kAnswer},
        LimitCase{"noise, then too long",
                  {{6 * kMillisecond, 7 * kMillisecond}, {10 * kMillisecond, 20 * kMillisecond}},
                  Heard::kTooLong}));

TEST(JudgeAnswer, TellsTheLongestPulseOfTheWindow) {
  auto samples = LineActive(6 * kMillisecond, 7 * kMillisecond);
  for (auto& sample : samples) {
    if (10 * kMillisecond <= sample.time && sample.time <= 12'500'000) sample.active = true;
  }
  const auto hearing = track::JudgeAnswer(samples, 5 * kMillisecond, 25 * kMillisecond);
  EXPECT_EQ(hearing.heard, Heard::kNoise);
  EXPECT_EQ(hearing.longest, 2'500'000);
}

TEST(JudgeAnswer, SparseReadingsNeverMakeAPulseLongerThanItWas) {
  // A 3.9 ms pulse read every 0.35 ms, the readings as late as they can be.
  std::vector<track::AckSample> samples;
  for (std::int64_t time = 0; time <= 20 * kMillisecond; time += 350'000) {
    samples.push_back({time, 7 * kMillisecond <= time && time < 10'900'000});
  }
  const auto hearing = track::JudgeAnswer(samples, 0, 20 * kMillisecond);
  EXPECT_EQ(hearing.heard, Heard::kNoise);
  EXPECT_LT(hearing.longest, 3'900'000);
}

}  // namespace
