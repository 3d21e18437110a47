// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace app {

// Losing the X server takes the window, the mouse and the keys with it:
// nobody could stop a run any more. While this object lives, a thread of its
// own waits for the window's connection to break. Then, whatever the
// window's thread is doing (waiting for a click, or held by an operation
// that never looks at X), the program says so on standard error and ends as
// on a hang-up: the window's thread gets SIGHUP, so the thread that drives
// the track cuts it, writes the trace out and ends the program with status
// kExitDisplayLost.
//
// Make it on the window's thread once the QApplication exists; on a
// platform other than X it watches nothing.
class WindowDisplayWatch {
 public:
  WindowDisplayWatch();
  ~WindowDisplayWatch();
  WindowDisplayWatch(const WindowDisplayWatch&) = delete;
  WindowDisplayWatch& operator=(const WindowDisplayWatch&) = delete;

 private:
  // Runs on the watch's thread; sees nothing of the object, so that a
  // watch that could not be told to stop may outlive it.
  static void Watch(int displayFd, int wakeFd, pthread_t windowThread);

  pthread_t windowThread_;
  int wake_[2] = {-1, -1};  // written to end the watch
  std::thread watcher_;
};

inline constexpr int kExitDisplayLost = 128 + SIGHUP;

// True when the X server of the window has gone away: it has closed its end
// of the connection.
bool WindowDisplayLost();

// The word on standard error, said once whoever notices first. Safe in a
// signal handler and on any thread.
void SayWindowDisplayLost() noexcept;

// Called by the exit hook when exit() ends the program while it runs, after
// the track has been cut: Qt and Xlib end the program that way when their
// X server goes away, which ends as the watch does; anything else is said as
// it is.
void ExplainUnplannedExit();

}  // namespace app
