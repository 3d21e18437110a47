// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

namespace sys {

// A trap is what POSIX calls a signal, sent to the process (SIGINT, SIGSEGV...);
// in this program a signal is the track's wave alone.

// The traps that stop the program: every trap that ends a process unless
// it is handled, but those of a crash (track/ending/fatal_ends.h) and
// SIGKILL. The terminal's interrupt and quit, a hang-up and the polite kill;
// a write to a pipe nobody reads any more; the alarm and the profiling
// timers; the limits of processor time and file size; the user's two
// traps, input ready, a power failure and a coprocessor fault. The
// program cuts the track and ends on each.
inline constexpr int kStopTraps[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                                     SIGUSR1, SIGUSR2,   SIGIO,   SIGPWR,  SIGSTKFLT};

// kStopTraps and the real-time traps, which end a process too; all but
// the first one the C library leaves free (SIGRTMIN), which the program keeps
// for its own use: the ending room holds the driving thread still with it.
sigset_t StopTrapSet();

// Keeps the stop traps off the calling thread for the life of the object;
// one that arrives meanwhile goes to another thread, or waits for the mask
// to be lifted.
class MaskedStopTraps {
 public:
  MaskedStopTraps();
  ~MaskedStopTraps();
  MaskedStopTraps(const MaskedStopTraps&) = delete;
  MaskedStopTraps& operator=(const MaskedStopTraps&) = delete;

 private:
  sigset_t previous_;
};

// Holds the stop back for the whole process while a file is being written,
// whichever thread writes it and whichever thread the trap lands on: the
// handler asks StopHeldBack first, and a stop that came meanwhile is sent
// again to the process when the last hold goes.
class HeldStopTraps {
 public:
  HeldStopTraps();
  ~HeldStopTraps();
  HeldStopTraps(const HeldStopTraps&) = delete;
  HeldStopTraps& operator=(const HeldStopTraps&) = delete;

 private:
  MaskedStopTraps masked_;  // the writing thread itself is never interrupted
};

// For the stop handler, safe in it: true when a file is being written, and
// `signal` is then noted to be sent again once it is whole.
bool StopHeldBack(int signal) noexcept;

}  // namespace sys
