// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ending room (track/ending/): every way the program can end, each one
// leaving the track unpowered: the stop traps (here), the fatal traps
// (fatal_ends.h) and the last words written on stderr (last_words.h). It
// knows the port only to cut its power, and nothing of what was running.

#include <signal.h>

#include <array>

#include "track/port/track_port.h"

namespace track {

// What a write to a pipe whose reader has gone does: it stops the program
// like the other stop traps, or, in a program that checks every write to
// its standard output and error, it fails with EPIPE and the program
// reports it (SIGPIPE ignored).
enum class BrokenPipe { kStops, kFailsTheWrite };

// While this object lives, the stop traps (sys::StopTrapSet: SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, the timers' and the limits' traps and
// every other one that would end the program unhandled, crashes aside) end
// the program at once, wherever it is (in the middle of a packet, a burst, a
// power cut or a calibration measurement): the handler cuts the track if it
// may be powered, writes the trace out whole and exits with status 128 plus
// the trap's number. Whichever thread of the program the trap reaches,
// the thread that made this object (the one that drives the port) handles
// it, so that nothing writes after the cut. Data files are never left half
// written: their writers hold the stop back until the file is in place, on
// whichever thread they write and whichever thread the trap reaches.
// SIGKILL cannot be caught; it leaves the lines as they were, possibly
// powered.
class StopOnTraps {
 public:
  explicit StopOnTraps(TrackPort& port, BrokenPipe brokenPipe = BrokenPipe::kStops);
  ~StopOnTraps();
  StopOnTraps(const StopOnTraps&) = delete;
  StopOnTraps& operator=(const StopOnTraps&) = delete;

 private:
  sigset_t handled_;
  std::array<struct sigaction, NSIG> previous_{};
};

}  // namespace track
