// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include "track/port/track_port.h"

namespace track {

// The program's last words on a way of ending it did not choose (a stop
// trap, a crash, exit() called from somewhere): the track cut if it may be
// powered and the trace written out whole. Safe in a trap handler and at
// any moment, also in the middle of a write.
//
// The port is the one piece of global state of the program: a trap
// handler or an exit hook has no other way to find it. The guards that
// handle the ways of ending set it while they live; the program gives them
// all its one port, from the thread that drives it.
void SetLastWordsPort(TrackPort* port) noexcept;

// While it lives, the thread that makes it drives the port in place of the
// one that set it: a program whose signal runs on a thread of its own (the
// station's engine) makes one on that thread, so that a trap or a crash on
// any other thread holds that thread still before the cut. It gives the
// port back to the thread before it when it goes, which it must do on the
// same thread, once that thread writes no more. With no port set it does
// nothing.
class DrivingFromThisThread {
 public:
  DrivingFromThisThread() noexcept;
  ~DrivingFromThisThread();
  DrivingFromThisThread(const DrivingFromThisThread&) = delete;
  DrivingFromThisThread& operator=(const DrivingFromThisThread&) = delete;

 private:
  pthread_t previous_;
  pid_t previousId_;
};

// Says the last words for the port set, once per process. On a thread
// other than the driving one (a crash or an exit() there), the driving
// thread is first held still by a trap of its own, so that no write of
// its follows the cut. A second call on the same thread (a crash inside the
// first) returns at once, so nothing loops; a call on another thread waits
// for the first one to end the program.
void SayLastWords() noexcept;

// A trap sent to the whole program may be handled on any of its threads,
// and another thread always gets it while the driving one holds it back
// (around a file being replaced). Cut from there, the driving thread could
// power the track again right after the cut, or leave a file half written.
// So a handler on another thread passes the trap on to the thread that
// set the port (which takes it once it lets such traps through again) and
// returns true; on that thread, or with no port set, it returns false.
bool PassToDrivingThread(int signal) noexcept;

// What a stop trap does in its handler: waits for a data file being
// written (sys::StopHeldBack), passes the trap to the driving thread, or
// there says the last words and exits with status 128 plus its number.
void StopOnTrap(int signal) noexcept;

}  // namespace track
