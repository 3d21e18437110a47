// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_files.h"
#include "tests/support/temp_folder.h"
#include "track/station.h"
#include "window/frm_main.h"

namespace app_testing {

// The real window in the test's process, on the station the command line
// `arguments` sets up, traced to trace.vcd in a folder of the test's own
// that holds the data files and is the working directory: what the text
// area, the status bar and the message box say can be read here.
struct WindowInProcess {
  explicit WindowInProcess(std::vector<std::string_view> arguments);

  void Click(const char* button);
  void Type(const char* box, const char* text);
  std::vector<std::string> Lines() const;
  std::string Status() const;

  testing_support::TempFolder folder;
  testing_support::WorkingDirectory here;
  track::Station station;
  const store::DataFolder files;
  std::vector<std::string> messages;
  window::FrmMain window;
};

}  // namespace app_testing
