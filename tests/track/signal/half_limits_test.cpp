// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/half_limits.h"

#include <gtest/gtest.h>

namespace {

using track::HalfSpan;

constexpr HalfSpan Exactly(double us) {
  const auto ns = static_cast<std::int64_t>(us * 1000 + 0.5);
  return {ns, ns};
}

struct BitCase {
  double first;
  double second;
  bool sound;
};

void PrintTo(const BitCase& test, std::ostream* out) {
  *out << test.first << " + " << test.second << " µs";
}

class OneBit : public ::testing::TestWithParam<BitCase> {};

TEST_P(OneBit, HalvesInsideTheDecodersLimits) {
  EXPECT_EQ(track::OneBitSound(Exactly(GetParam().first), Exactly(GetParam().second)),
            GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(Limits, OneBit,
                         ::testing::Values(BitCase{51.9, 51.9, false}, BitCase{52, 52, true},
                                           BitCase{57.5, 57.5, true}, BitCase{64, 64, true},
                                           BitCase{64.1, 64.1, false}, BitCase{57.5, 51.9, false},
                                           BitCase{64.1, 60, false}, BitCase{58, 52, true},
                                           BitCase{58.1, 52, false}, BitCase{52, 58.1, false}));

class ZeroBit : public ::testing::TestWithParam<BitCase> {};

TEST_P(ZeroBit, HalvesInsideTheLimitsOfASentZero) {
  EXPECT_EQ(track::ZeroBitSound(Exactly(GetParam().first), Exactly(GetParam().second)),
            GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(Limits, ZeroBit,
                         ::testing::Values(BitCase{89.9, 172, false}, BitCase{90, 90, true},
                                           BitCase{172, 89.9, false}, BitCase{9900, 2100, true},
                                           BitCase{9900.1, 172, false}, BitCase{6000, 6000, true},
                                           BitCase{6000, 6000.1, false}));

// The line changed somewhere inside the readings around each write: a bit
// is sound only if it is whichever way the edges fell.
TEST(HalfSpans, ABitIsJudgedByItsWorstReading) {
  const track::EdgeTime middle{57'000, 58'000};
  const track::EdgeTime end{114'000, 115'000};
  const HalfSpan slow = track::SpanBetween({0, 6'000}, middle);
  EXPECT_EQ(slow.shortest, 51'000);
  EXPECT_EQ(slow.longest, 58'000);
  EXPECT_FALSE(track::OneBitSound(slow, track::SpanBetween(middle, end)));
  EXPECT_TRUE(
      track::OneBitSound(track::SpanBetween({0, 1'000}, middle), track::SpanBetween(middle, end)));
}

}  // namespace
