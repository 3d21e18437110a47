// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstdint>

namespace sys {

// What the program asks of a clock, whatever it times: the time in ns, from
// a clock that never goes back. The machine's is MonotonicClock; the tests
// and the replay of a recorded machine put models of time in its place, so
// that nothing waits. Code that reads a clock takes it as a template
// argument, so the machine's clock is called directly on the timing path.
template <class C>
concept Clock = requires(C& clock) {
  { clock.Now() } -> std::same_as<std::int64_t>;
};

// A clock a busy wait spins on: between two readings, a turn that tells the
// processor the thread only waits (Pause), and a sleep until a time.
template <class C>
concept SpinClock = Clock<C> && requires(C& clock, std::int64_t time) {
  clock.Pause();
  clock.SleepUntil(time);
};

}  // namespace sys
