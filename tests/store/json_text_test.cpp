// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndKeepsUtf8) {
  EXPECT_EQ(store::JsonString("a\"b\\c\nd é « bon »"), "\"a\\\"b\\\\c\\u000ad é « bon »\"");
}

}  // namespace
