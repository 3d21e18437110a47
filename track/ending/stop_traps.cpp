// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/stop_traps.h"

#include "system/held_traps.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/last_words.h"

namespace track {

StopOnTraps::StopOnTraps(TrackPort& port, BrokenPipe brokenPipe) : handled_(sys::StopTrapSet()) {
  SetLastWordsPort(&port);
  struct sigaction action {};
  action.sa_handler = StopOnTrap;
  // A crash inside the handler is not handled again: it ends the program
  // at once, as a blocked fault does.
  action.sa_mask = handled_;
  for (const int signal : kFatalTraps) sigaddset(&action.sa_mask, signal);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&handled_, signal) != 1) continue;
    const bool ignored = signal == SIGPIPE && brokenPipe == BrokenPipe::kFailsTheWrite;
    sigaction(signal, ignored ? &ignore : &action, &previous_[signal]);
  }
}

StopOnTraps::~StopOnTraps() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&handled_, signal) == 1) sigaction(signal, &previous_[signal], nullptr);
  }
  SetLastWordsPort(nullptr);
}

}  // namespace track
