#pragma once

#include "track/track_port.h"

namespace track {

// The program's last words on a way of ending it did not choose (a stop
// signal, a crash, exit() called from somewhere): the track cut if it may be
// powered and the trace written out whole. Safe in a signal handler and at
// any moment, also in the middle of a write.
//
// The port is the one piece of global state of the program: a signal
// handler or an exit hook has no other way to find it. The guards that
// handle the ways of ending set it while they live; the program gives them
// all its one port.
void SetLastWordsPort(TrackPort* port) noexcept;

// Says the last words for the port set, once per process. A second call on
// the same thread (a crash inside the first) returns at once, so nothing
// loops; a call on another thread waits for the first one to end the
// program.
void SayLastWords() noexcept;

}  // namespace track
