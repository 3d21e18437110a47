// SPDX-License-Identifier: GPL-3.0-or-later
// The in-window tests need one QApplication for the whole program, on an X
// server of their own when one can be started (offscreen otherwise), and
// settings that are never the user's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

int main(int argc, char** argv) {
  std::unique_ptr<testing_support::XvfbServer> server;
  const bool listing = argc > 1 && std::string(argv[1]).starts_with("--gtest_list_tests");
  if (!listing && testing_support::XvfbServer::Missing().empty()) {
    server = std::make_unique<testing_support::XvfbServer>("1024x768x24");
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const testing_support::TempFolder settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);

  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
