// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "store/data_files.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_folder.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"
#include "window/frm_main.h"

namespace window_test {

// A main window on a recording port, in a working directory of its own,
// with fresh settings and a message box that only records.
class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture();
  ~WindowFixture() override;

  // What the program's buttons do, on the fixture's port and in its folder;
  // a test puts its own operation in place of one of them.
  window::Operations ProgramOperations();

  // Makes the window and shows it at the size it was designed for, so that
  // every control can be clicked; by default its buttons do what the
  // program's do.
  void Open();
  void Open(window::Operations operations);
  // Makes the window, which reads its placement, without showing it.
  void Make();
  void Make(window::Operations operations);
  // Shows the window made, where its placement put it.
  void ShowAsPlaced();

  // A left click in the middle of the control, where the user would click:
  // a hidden control cannot be clicked.
  void Click(const char* control);
  QWidget& Control(const char* name) { return frm->Control(name); }
  bool Shown(const char* name) { return Control(name).isVisible(); }
  QString Caption(const char* name);

  static void Store(const char* key, const QString& value);
  static QString Stored(const char* key);

  testing_support::TempFolder folder;
  testing_support::WorkingDirectory workingDirectory{folder.path()};
  const store::DataFolder dataFiles;  // the working directory's, as the program's
  std::vector<std::uint8_t> writes;
  testing_support::RecordingPort* driver = nullptr;
  std::unique_ptr<track::TrackPort> port;
  std::unique_ptr<track::CountedTrackSignal> signal;
  std::vector<std::string> messages;
  std::unique_ptr<window::FrmMain> frm;
};

}  // namespace window_test
