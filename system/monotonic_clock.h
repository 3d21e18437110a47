// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <time.h>

#include <cerrno>
#include <cstdint>

#include "system/clock.h"

namespace sys {

// One turn of a busy wait. It tells the processor that the thread is only
// waiting, so the core may slow down and give way to its sibling thread. Every
// busy wait of the program spins on it, counted or timed by the clock. The
// empty asm stops the compiler from merging, moving or dropping turns.
inline void SpinHint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#endif
  asm volatile("" ::: "memory");
}

// The monotonic clock in ns. glibc reads it in the vDSO: no system call.
// Between two readings of a spin, the processor's hint. It is the
// machine's own: a run on it takes the processor (kMachine).
struct MonotonicClock {
  static constexpr bool kMachine = true;
  std::int64_t Now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }
  void Pause() const { SpinHint(); }
  void SleepUntil(std::int64_t time) const {
    const timespec until{static_cast<time_t>(time / 1'000'000'000),
                         static_cast<long>(time % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

static_assert(SpinClock<MonotonicClock>);

}  // namespace sys
