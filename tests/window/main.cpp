// SPDX-License-Identifier: GPL-3.0-or-later
// The window's tests need one QApplication for the whole program, made
// before any test runs, and settings that are never the user's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
  // Also when ctest lists the tests, which it does without their
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const testing_support::TempFolder settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);

  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
