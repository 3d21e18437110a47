// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/bit_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using track::decode::BitRules;
using track::decode::FaultKind;
using track::decode::Microseconds;
using Value = BitRules::Value;

struct BitCase {
  std::string name;
  double first;
  double second;
  double samplePeriod;
  Value value;
  FaultKind fault = FaultKind::kNone;
};

class BitRulesRead : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitRulesRead, TellsOneZeroOrWhyNeither) {
  const auto& bit = GetParam();
  const BitRules rules(Microseconds(bit.samplePeriod));
  const auto reading = rules.Read(Microseconds(bit.first), Microseconds(bit.second));
  EXPECT_EQ(reading.value, bit.value);
  EXPECT_EQ(reading.fault.kind, bit.fault);
}

INSTANTIATE_TEST_SUITE_P(
    ExactTimes, BitRulesRead,
    ::testing::Values(
        BitCase{"OneOfShortestHalves", 52, 52, 0, Value::kOne},
        BitCase{"OneOfLongestHalves", 64, 64, 0, Value::kOne},
        BitCase{"OneHalvesSixApart", 58, 64, 0, Value::kOne},
        BitCase{"OneHalvesSevenApart", 55, 62, 0, Value::kInvalid, FaultKind::kUnequalHalves},
        BitCase{"HalfJustTooShort", 51.9, 52, 0, Value::kInvalid, FaultKind::kHalfOutOfRange},
        BitCase{"HalfOf66", 66, 58, 0, Value::kInvalid, FaultKind::kHalfOutOfRange},
        BitCase{"HalvesOf58And65", 58, 65, 0, Value::kInvalid, FaultKind::kHalfOutOfRange},
        BitCase{"ZeroOfShortestHalves", 90, 90, 0, Value::kZero},
        BitCase{"ZeroJustTooShort", 89.9, 100, 0, Value::kInvalid, FaultKind::kHalfOutOfRange},
        BitCase{"StretchedZero", 90, 10000, 0, Value::kZero},
        BitCase{"ZeroHalfBeyondTenMilliseconds", 100, 10000.1, 0, Value::kInvalid,
                FaultKind::kHalfOutOfRange},
        BitCase{"ZeroBeyondTwelveMilliseconds", 6000, 6000.1, 0, Value::kInvalid,
                FaultKind::kZeroTooLong},
        BitCase{"HalfOfOneAndHalfOfZero", 58, 116, 0, Value::kInvalid, FaultKind::kMixedHalves}),
    [](const auto& test) { return test.param.name; });

// A sampled recording: each limit one period wider, open at the widened
// end; the difference of two halves two periods wider, and the whole bit
// one period wider than its two halves together may be.
INSTANTIATE_TEST_SUITE_P(
    SampledTimes, BitRulesRead,
    ::testing::Values(
        BitCase{"OneJustInsideTheWidenedLimit", 64.9, 63, 1, Value::kOne},
        BitCase{"OneAtTheWidenedLimit", 65, 65, 1, Value::kInvalid, FaultKind::kHalfOutOfRange},
        BitCase{"OneHalvesJustUnderTwoPeriodsMoreApart", 55, 62.9, 1, Value::kOne},
        BitCase{"OneHalvesTwoPeriodsMoreApart", 55, 63, 1, Value::kInvalid,
                FaultKind::kUnequalHalves},
        BitCase{"OneOfTwoHalvesAtTheirWidenedLimit", 64.9, 64.9, 1, Value::kInvalid,
                FaultKind::kMixedHalves},
        BitCase{"At50kHzFortyAndSixty", 40, 60, 20, Value::kOne},
        BitCase{"At50kHzFortyAndEighty", 40, 80, 20, Value::kOne},
        BitCase{"At50kHzEightyAndEightyIsNeither", 80, 80, 20, Value::kInvalid,
                FaultKind::kMixedHalves},
        BitCase{"At50kHzEightyAndHundredTwenty", 80, 120, 20, Value::kZero},
        BitCase{"At50kHzTwentyIsNoHalf", 20, 60, 20, Value::kInvalid, FaultKind::kHalfOutOfRange}),
    [](const auto& test) { return test.param.name; });

}  // namespace
