// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/background_thread.h"

#include <gtest/gtest.h>

#include <csignal>

#include "system/held_traps.h"
#include "track/ending/fatal_ends.h"

namespace track_testing {
namespace {

sigset_t MaskOfThisThread() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

// A stop sent to the program must find the thread that owns the port, even
// while that thread holds the stop back around a file write; a crash on the
// helper must still reach its handler, which cuts the track from there.
TEST(BackgroundThread, RunsWithTheStopSignalsMaskedAndLeavesTheCallerAsItWas) {
  const sigset_t before = MaskOfThisThread();
  sigset_t inHelper;
  sys::BackgroundThread([&inHelper] { inHelper = MaskOfThisThread(); }).Join();
  const sigset_t after = MaskOfThisThread();
  for (const int signal : sys::kStopTraps) {
    EXPECT_TRUE(sigismember(&inHelper, signal)) << "signal " << signal << " reaches the helper";
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << "signal " << signal;
  }
  for (const int signal : track::kFatalTraps) {
    EXPECT_FALSE(sigismember(&inHelper, signal)) << "a crash on the helper is handled";
  }
}

}  // namespace
}  // namespace track_testing
