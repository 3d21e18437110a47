// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using sys::NumberStatus;

struct Conversion {
  const char* text;
  NumberStatus status;
  int value;
};

void PrintTo(const Conversion& conversion, std::ostream* out) {
  *out << '"' << conversion.text << '"';
}

class ParseInt16Case : public ::testing::TestWithParam<Conversion> {};

TEST_P(ParseInt16Case, ConvertsOrSaysWhyNot) {
  const auto [text, status, value] = GetParam();
  const auto result = sys::ParseInt16(text);
  EXPECT_EQ(result.status, status) << '"' << text << '"';
  if (status == NumberStatus::kOk) {
    EXPECT_EQ(result.value, value) << '"' << text << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInt16Case,
    ::testing::Values(
        Conversion{"007", NumberStatus::kOk, 7}, Conversion{" 5 ", NumberStatus::kOk, 5},
        Conversion{"\t12\t", NumberStatus::kOk, 12}, Conversion{"7.5", NumberStatus::kOk, 8},
        Conversion{"6.5", NumberStatus::kOk, 6}, Conversion{"6,5", NumberStatus::kOk, 6},
        Conversion{"6.51", NumberStatus::kOk, 7}, Conversion{"6.4999", NumberStatus::kOk, 6},
        Conversion{"-2.5", NumberStatus::kOk, -2}, Conversion{"-3.5", NumberStatus::kOk, -4},
        Conversion{".5", NumberStatus::kOk, 0}, Conversion{"5.", NumberStatus::kOk, 5},
        Conversion{"-1", NumberStatus::kOk, -1}, Conversion{"+4", NumberStatus::kOk, 4},
        Conversion{"32767", NumberStatus::kOk, 32767},
        Conversion{"-32768", NumberStatus::kOk, -32768},
        Conversion{"32767.5", NumberStatus::kOutOfRange, 0},
        Conversion{"40000", NumberStatus::kOutOfRange, 0},
        Conversion{"-32769", NumberStatus::kOutOfRange, 0},
        Conversion{"99999999999999999999", NumberStatus::kOutOfRange, 0},
        Conversion{"0000000000000000000012", NumberStatus::kOk, 12},
        Conversion{"", NumberStatus::kNotANumber, 0},
        Conversion{"   ", NumberStatus::kNotANumber, 0},
        Conversion{"abc", NumberStatus::kNotANumber, 0},
        Conversion{"5 5", NumberStatus::kNotANumber, 0},
        Conversion{"1e3", NumberStatus::kNotANumber, 0},
        Conversion{"-", NumberStatus::kNotANumber, 0},
        Conversion{".", NumberStatus::kNotANumber, 0},
        Conversion{"0x10", NumberStatus::kNotANumber, 0},
        Conversion{"5\n", NumberStatus::kNotANumber, 0}));

TEST(ParseDecimal, KeepsTheFraction) {
  EXPECT_EQ(sys::ParseDecimal("10.5"), 10.5);
  EXPECT_EQ(sys::ParseDecimal(" -499 "), -499);
  EXPECT_EQ(sys::ParseDecimal("2300"), 2300);
  EXPECT_FALSE(sys::ParseDecimal("abc"));
  EXPECT_FALSE(sys::ParseDecimal(""));
  EXPECT_FALSE(sys::ParseDecimal("1234567890123456789"));
  // Found by the fuzzer: fifteen nines and a fraction round up to 1e15.
  EXPECT_FALSE(sys::ParseDecimal("999999999999999,99999999999999999999"));
  EXPECT_TRUE(sys::ParseDecimal("999999999999999"));
}

TEST(FormatNumber, WholeNumbersHaveNoPointAndFractionsNoTrailingZeros) {
  EXPECT_EQ(sys::FormatNumber(261), "261");
  EXPECT_EQ(sys::FormatNumber(-499), "-499");
  EXPECT_EQ(sys::FormatNumber(10.5), "10.5");
  EXPECT_EQ(sys::FormatNumber(8699.8765432), "8699.876543");
  EXPECT_EQ(sys::FormatNumber(-0.0), "0");
}

// What a command line, a profile or a kernel file gives: digits alone, or
// with a minus sign where the reader allows one; no blank, no plus, nothing
// beyond the width asked for.
struct WholeCase {
  const char* text;
  std::optional<std::int64_t> unsigned64;
  std::optional<std::int64_t> signed64;
  std::optional<int> unsignedInt;
};

void PrintTo(const WholeCase& test, std::ostream* out) { *out << '"' << test.text << '"'; }

class WholeNumberCase : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumberCase, ReadsDigitsAloneWithinTheWidth) {
  const WholeCase& test = GetParam();
  EXPECT_EQ(sys::WholeNumber<std::int64_t>(test.text), test.unsigned64);
  EXPECT_EQ(sys::SignedWholeNumber<std::int64_t>(test.text), test.signed64);
  EXPECT_EQ(sys::WholeNumber(test.text), test.unsignedInt);
}

constexpr std::int64_t kBeyondInt = 2'147'483'648;

INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberCase,
    ::testing::Values(WholeCase{"0", 0, 0, 0}, WholeCase{"007", 7, 7, 7},
                      WholeCase{"-1", std::nullopt, -1, std::nullopt},
                      WholeCase{"2147483648", kBeyondInt, kBeyondInt, std::nullopt},
                      WholeCase{"-9223372036854775808", std::nullopt,
                                std::numeric_limits<std::int64_t>::min(), std::nullopt},
                      WholeCase{"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"-", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"+5", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{" 5", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"5 ", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"--5", std::nullopt, std::nullopt, std::nullopt},
                      WholeCase{"5.0", std::nullopt, std::nullopt, std::nullopt}));

}  // namespace
