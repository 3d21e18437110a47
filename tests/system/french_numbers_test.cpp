// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/french_numbers.h"

#include <gtest/gtest.h>

namespace {

// "\u202f" is the narrow no-break space between groups of digits.
TEST(FrenchNumbers, WholeNumbersAreGroupedByThreeFromFourDigitsOn) {
  EXPECT_EQ(sys::FrenchWhole(0), "0");
  EXPECT_EQ(sys::FrenchWhole(999), "999");
  EXPECT_EQ(sys::FrenchWhole(9900), "9\u202f900");
  EXPECT_EQ(sys::FrenchWhole(12000), "12\u202f000");
  EXPECT_EQ(sys::FrenchWhole(1000000), "1\u202f000\u202f000");
  EXPECT_EQ(sys::FrenchWhole(-32768), "-32\u202f768");
}

TEST(FrenchNumbers, FractionsTakeADecimalCommaAndTheirDigits) {
  EXPECT_EQ(sys::FrenchDecimal(57.5, 1), "57,5");
  EXPECT_EQ(sys::FrenchDecimal(6, 3), "6,000");
  EXPECT_EQ(sys::FrenchDecimal(1234.5678, 3), "1\u202f234,568");
  EXPECT_EQ(sys::FrenchDecimal(-0.04, 1), "0,0");
  EXPECT_EQ(sys::FrenchDecimal(-12.25, 2), "-12,25");
  EXPECT_EQ(sys::FrenchDecimal(8, 0), "8");
}

}  // namespace
