// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's tests need the Qt application its fonts come from, on the
// offscreen platform, as the program makes it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  // Also when ctest lists the tests, which it does without their
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
