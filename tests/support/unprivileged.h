// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Set in the environment of a test program run again as nobody.
inline constexpr const char* kUnprivilegedRunVariable = "QUENDRA_UNPRIVILEGED_RUN";

// Set, in a run as nobody, to a folder that anyone may write, holding a
// loco1.txt of root's (rw-r--r--) with kForeignAddressFile in it.
inline constexpr const char* kForeignFolderVariable = "QUENDRA_FOREIGN_FOLDER";
inline constexpr const char* kForeignAddressFile = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";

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
