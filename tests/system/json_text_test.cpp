// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/comma_locale.h"

namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndKeepsUtf8) {
  EXPECT_EQ(sys::JsonString("a\"b\\c\nd é « bon »\x1f"),
            "\"a\\\"b\\\\c\\u000ad é « bon »\\u001f\"");
}

// A French session writes 0,982609 and 1 234 567 in the C library, and
// 1.234.567 in a stream made under the global locale: JSON keeps digits
// and a decimal point.
TEST(JsonNumber, KeepsADecimalPointAndNoGroupsUnderAFrenchLocale) {
  const testing_support::CommaLocale french;
  if (!french.cLibraryTakesIt()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  struct Case {
    double value;
    const char* json;
  };
  for (const Case& c : {Case{0.982609, "0.982609"}, Case{1234567.5, "1234567.5"}, Case{57, "57"},
                        Case{-0.25, "-0.25"}, Case{-0.0, "0"}}) {
    EXPECT_EQ(sys::JsonNumber(c.value), c.json);
  }
  EXPECT_EQ(sys::JsonWhole(1234567), "1234567");
  EXPECT_EQ(sys::JsonWhole(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(sys::JsonWhole(std::int64_t{-1024}), "-1024");
}

TEST(JsonNumber, OneThatIsNotFiniteIsNull) {
  EXPECT_EQ(sys::JsonNumber(std::nan("")), "null");
  EXPECT_EQ(sys::JsonNumber(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonObject, WritesItsFieldsInOrderUnderAFrenchLocale) {
  const testing_support::CommaLocale french;
  const std::vector<double> shares{0.5, 0.25};
  const std::string line = sys::JsonObject()
                               .Text("verdict", "bon")
                               .Number("share", 0.982609)
                               .Whole("packets", 1817)
                               .Flag("realtime", false)
                               .Null("processor")
                               .MaybeWhole("cv", std::optional<int>{1024})
                               .MaybeFlag("long", std::optional<bool>{})
                               .Raw("parts", sys::JsonList(shares, sys::JsonNumber))
                               .Raw("nested", sys::JsonObject().Whole("a", 1).Json())
                               .Line();
  EXPECT_EQ(line,
            "{\"verdict\":\"bon\",\"share\":0.982609,\"packets\":1817,\"realtime\":false,"
            "\"processor\":null,\"cv\":1024,\"long\":null,\"parts\":[0.5,0.25],"
            "\"nested\":{\"a\":1}}\n");
  EXPECT_EQ(sys::JsonObject().Json(), "{}");
}

}  // namespace
