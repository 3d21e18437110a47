// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/held_traps.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace sys {
namespace {

// One word, so that a hold that ends and a stop that comes cannot miss each
// other: the number of holds in the low half, the stop that waits in the
// high half.
std::atomic<std::uint32_t> holdState{0};

constexpr std::uint32_t kHoldMask = 0xffff;
constexpr int kTrapShift = 16;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "used in a signal handler");

}  // namespace

sigset_t StopTrapSet() {
  sigset_t stop;
  sigemptyset(&stop);
  for (const int signal : kStopTraps) sigaddset(&stop, signal);
  for (int signal = SIGRTMIN + 1; signal <= SIGRTMAX; ++signal) sigaddset(&stop, signal);
  return stop;
}

MaskedStopTraps::MaskedStopTraps() {
  const sigset_t stop = StopTrapSet();
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

MaskedStopTraps::~MaskedStopTraps() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

HeldStopTraps::HeldStopTraps() { holdState.fetch_add(1); }

HeldStopTraps::~HeldStopTraps() {
  std::uint32_t state = holdState.load();
  std::uint32_t next = 0;
  do {
    const std::uint32_t holds = (state & kHoldMask) - 1;
    next = holds == 0 ? 0 : (state & ~kHoldMask) | holds;
  } while (!holdState.compare_exchange_weak(state, next));
  const int waiting = static_cast<int>(state >> kTrapShift);
  if ((next & kHoldMask) == 0 && waiting != 0) ::kill(::getpid(), waiting);
}

bool StopHeldBack(int signal) noexcept {
  std::uint32_t state = holdState.load();
  do {
    if ((state & kHoldMask) == 0) return false;
  } while (!holdState.compare_exchange_weak(
      state, (state & kHoldMask) | (static_cast<std::uint32_t>(signal) << kTrapShift)));
  return true;
}

}  // namespace sys
