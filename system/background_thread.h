// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>

namespace sys {

// A thread that works beside the one driving the track (the trace's
// writer, a data file being stored), made so that it cannot disturb it:
// - the stop signals are masked on it, so their handler runs on the
//   driving thread;
// - it is a batch thread, whose wake-ups never take the processor from the
//   driving thread at once on a machine so busy that both share one;
// - its stack is small: once the layer has locked the program's memory,
//   every page of a new stack is faulted in and locked when the thread
//   starts, on the driving thread.
// The work must not throw; the thread is joined when the object goes.
class BackgroundThread {
 public:
  explicit BackgroundThread(std::function<void()> work);
  ~BackgroundThread();
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // Waits for the work to end; once only.
  void Join();

  static constexpr std::size_t kStackSize = 256 * 1024;

 private:
  static void* Run(void* self);

  std::function<void()> work_;
  pthread_t thread_{};
  bool joined_ = false;
};

}  // namespace sys
