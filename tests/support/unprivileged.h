#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Set in the environment of a test program run again as nobody.
inline constexpr const char* kUnprivilegedRunVariable = "QUENDRA_UNPRIVILEGED_RUN";

// Why file permissions do not hold for this process (root, or a user that
// may override them), with how to run the tests so that they do; empty
// when they hold.
std::string WhyPermissionsDoNotHold();

// The base of tests about real permissions: each skips, saying why, where
// permissions are not enforced.
class Unprivileged : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = WhyPermissionsDoNotHold();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

}  // namespace testing_support
