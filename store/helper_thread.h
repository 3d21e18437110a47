#pragma once

#include <signal.h>

#include <thread>
#include <utility>

#include "store/held_signals.h"

namespace store {

// The signals of a crash: a bad memory access, a bus error, an arithmetic
// fault, an illegal instruction and an abort (which std::terminate, a failed
// assertion and qFatal end in).
inline constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Starts a thread beside the one that drives the track, with the stop
// signals and the fatal signals blocked in it, so that a signal sent to the
// program is always handled on the driving thread, which owns the port.
// A fault raised by the thread itself while a fatal signal is blocked ends
// the program with that signal's default action.
template <typename Body>
std::thread StartHelperThread(Body&& body) {
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (const int signal : kStopSignals) sigaddset(&blocked, signal);
  for (const int signal : kFatalSignals) sigaddset(&blocked, signal);
  // A new thread starts with the mask of the thread that creates it.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  struct Restore {
    sigset_t* mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, mask, nullptr); }
  } restore{&previous};
  return std::thread(std::forward<Body>(body));
}

}  // namespace store
