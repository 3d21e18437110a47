// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace app_testing {

// The program itself, build/bin/quendra --virtual --trace trace.vcd and the
// `options` of the test (without --virtual when they name a port of their
// own: --port or --virtual-serial), run in
// a folder of the test's on an X server of the test's, its window at the
// top-left corner of the screen at its designed size; driven with xdotool
// as a user would.
class RunningProgram {
 public:
  RunningProgram(const testing_support::XvfbServer& server, const std::filesystem::path& folder,
                 const std::vector<std::string>& options = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Moves the pointer over a control of the window and clicks it.
  void Click(const char* control) const;
  // Clicks a text box, selects what it holds and types over it.
  void TypeInto(const char* control, const std::string& text) const;
  // Moves the pointer over a control without clicking.
  void PointAt(const char* control) const;
  void Xdotool(const std::vector<std::string>& arguments) const { server_.Xdotool(arguments); }

  // Waits until a message box stands beside the window; false after `most`.
  bool WaitForMessageBox(std::chrono::seconds most) const;
  // Closes the message box with the Enter key.
  void CloseMessageBox() const;

  // Sends the signal and waits for the program to end; its wait status.
  int StopWith(int signal);
  // Sends the signal and goes on at once.
  void Send(int signal) const;
  // Waits for the program to end by itself, at most `most`: its wait status,
  // or nothing when it still runs.
  std::optional<int> WaitAtMost(std::chrono::milliseconds most);
  // Closes the window as a user would and waits; the wait status.
  int Close();

  std::filesystem::path trace() const { return folder_ / "trace.vcd"; }
  std::string errorOutput() const;

 private:
  std::vector<unsigned long> WindowsNamedQuendra() const;
  int Wait();

  const testing_support::XvfbServer& server_;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  unsigned long mainWindow_ = 0;
};

// The operations that hold the window's thread while they drive the port,
// and the window waiting for a click.
enum class Busy { kOperationMode, kProgramming, kCalibration, kIdle };

const char* NameOf(Busy busy);

// Starts the operation with the clicks a user would give; kIdle clicks
// nothing.
void Start(const RunningProgram& program, Busy busy);

// Skips the calling test when the program cannot be run here.
#define SKIP_WITHOUT_X()                                                                 \
  do {                                                                                   \
    if (const auto missing = testing_support::XvfbServer::Missing(); !missing.empty()) { \
      GTEST_SKIP() << "needs " << missing << " (apt-get install xvfb xdotool)";          \
    }                                                                                    \
  } while (false)

}  // namespace app_testing
