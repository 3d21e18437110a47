// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <iterator>
#include <memory>

#include "track/port/track_port.h"

namespace track {

// The traps of a crash: a bad memory access, a bus error, an arithmetic
// fault, an illegal instruction, abort() (which std::terminate, a failed
// assertion and a fatal error of a library end in), a trap instruction and
// a system call the kernel refused to run (seccomp).
inline constexpr int kFatalTraps[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// While this object lives, the program cannot end without cutting the track
// on the two ways it does not choose itself:
//
// - A crash. The handler cuts the track, writes the trace out whole and a
//   line on standard error, then lets the trap take its default course, so
//   the exit status and any core dump are those of the crash. It runs on a
//   stack of its own, set up here for the thread that makes this object, so
//   an overflow of that thread's stack is covered too. A second fault inside
//   the handler ends the program at once instead of coming back to it. A
//   crash on another thread holds the driving one still before the cut.
// - exit() called from anywhere (a library that gives up, a path nobody
//   thought of) while the object lives: a hook cuts the track and writes the
//   trace, then calls `onExit` (which may say why on standard error), and
//   exit() goes on with its status. Once the object is gone, the hook does
//   nothing: the normal end lets go of the port itself.
//
// A power failure and SIGKILL stay out of reach: the lines keep their last
// value.
class CutOnFatalEnds {
 public:
  using ExitNotice = void (*)();

  explicit CutOnFatalEnds(TrackPort& port, ExitNotice onExit = nullptr);
  ~CutOnFatalEnds();
  CutOnFatalEnds(const CutOnFatalEnds&) = delete;
  CutOnFatalEnds& operator=(const CutOnFatalEnds&) = delete;

 private:
  void SetUpAlternateStack();

  std::unique_ptr<char[]> alternateStack_;
  stack_t previousStack_{};
  struct sigaction previous_[std::size(kFatalTraps)];
};

}  // namespace track
