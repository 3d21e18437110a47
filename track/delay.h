// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace track {

// The one timed wait of the program. Every half of every track bit and every
// half of the calibration's square wave is one call, so a delay count found
// by the calibration means the same time wherever it is used. The loop body
// is a spin-wait hint that the compiler may not remove; it makes one
// iteration cost tens of nanoseconds, so a half-bit takes a count in the
// thousands. How long exactly depends on the processor and its clock: that
// is what the calibration measures.
void Delay(std::int64_t iterations);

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

// The iterations a delay count stands for: the whole numbers from 1 to n,
// that is the whole part of n for n of at least 1, and none below 1.
std::int64_t DelayIterations(double count);

}  // namespace track
