#include "store/helper_thread.h"

#include <gtest/gtest.h>

#include <vector>

namespace store_testing {
namespace {

sigset_t MaskOfThisThread() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

std::vector<int> SignalsThatMatter() {
  std::vector<int> signals(std::begin(store::kStopSignals), std::end(store::kStopSignals));
  signals.insert(signals.end(), std::begin(store::kFatalSignals), std::end(store::kFatalSignals));
  return signals;
}

// A signal sent to the program must find the thread that owns the port,
// even while that thread holds the stop signals back around a file write.
TEST(HelperThread, RunsWithTheStopAndFatalSignalsBlockedAndLeavesTheCallerAsItWas) {
  const sigset_t before = MaskOfThisThread();
  sigset_t inHelper;
  store::StartHelperThread([&inHelper] { inHelper = MaskOfThisThread(); }).join();
  const sigset_t after = MaskOfThisThread();
  for (const int signal : SignalsThatMatter()) {
    EXPECT_TRUE(sigismember(&inHelper, signal)) << "signal " << signal << " reaches the helper";
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << "signal " << signal;
  }
  EXPECT_FALSE(sigismember(&inHelper, SIGUSR1)) << "only those signals are blocked";
}

}  // namespace
}  // namespace store_testing
