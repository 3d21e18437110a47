// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace track {

// Keeps page faults off the timing path for the rest of the program: locks
// every page it has and will have (mlockall), so nothing the bits touch is
// paged out or first touched in the middle of a half.
//
// The lock is taken only where it cannot turn on the program: with
// MCL_FUTURE every later allocation must fit under RLIMIT_MEMLOCK, so under
// a finite limit (8 MiB for an ordinary user, less than the window alone)
// it is not tried for a user without the privilege to exceed it. It is kept
// once taken: a new lock at every run would fault the whole program in
// again, and its memory barely grows once the window is up.
//
// Says once, on stderr, when the memory stays unlocked and why; a run goes
// on all the same. Not on the timing path.
void LockMemoryOnce();

// Touches the next 256 KiB of stack, so the calls of the timing path do not
// take their first fault there.
void TouchStack();

}  // namespace track
