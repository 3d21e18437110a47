// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/end_to_end.h"
#include "tests/app/running_program.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace app_testing {

// The program run as a user would: in a folder of the test's own holding
// loco1.txt at address 3 and freq.txt, on an X server of the test's own,
// with its trace in the folder. Each test drives `program` and, once the
// program has ended, reads what reached the track from the trace. Skips the
// test where the X server or xdotool is missing.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The options the program is started with, beside its trace and port.
  virtual std::vector<std::string> ProgramOptions() const { return {}; }

  // Closes the window as a user would; fails with the program's error
  // output unless the program then ends with status 0.
  ::testing::AssertionResult ClosesCleanly();
  // What the trace shows of the track, read once the program has ended.
  testing_support::SentTrack ReadTrack() const;

  testing_support::TempFolder folder;
  std::unique_ptr<testing_support::XvfbServer> server;
  std::unique_ptr<RunningProgram> program;
};

}  // namespace app_testing
