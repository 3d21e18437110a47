// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// An X server of its own for a test or a benchmark, on a display number the
// server picks itself, so that runs side by side never meet; with xdotool to
// press and release keys and buttons on it.
class XvfbServer {
 public:
  // What is missing from the PATH among Xvfb and xdotool; empty when both
  // are there.
  static std::string Missing();

  // Starts the server with a screen of that size and depth and waits until
  // it takes connections; throws std::runtime_error when it cannot.
  explicit XvfbServer(const std::string& screen = "640x480x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N"
  const std::string& display() const { return display_; }

  // Runs xdotool with these arguments on this display and waits until it
  // has ended, by which time the server has taken its requests.
  void Xdotool(const std::vector<std::string>& arguments) const;

  // The pointer mapping of a left-handed mouse: the button the mouse calls 1
  // acts as button 3, and 3 as 1.
  void SwapLeftAndRightButtons() const;

  // Stops and resumes the server process: while it is stopped, a client
  // that waits for an answer waits for good.
  void Freeze() const;
  void Thaw() const;

  // Kills the server as a crash would (SIGKILL) and waits until it is gone:
  // every client's connection breaks.
  void Kill();

 private:
  void Stop(int signal = SIGTERM);

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
