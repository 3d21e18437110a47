// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "operation/key_state.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "track/signal/signal.h"

namespace operation {

// Operation mode: drives the locomotive whose address is in loco1.txt, at
// the signal's timing (with counted halves, the q1 of freq.txt), until Escape. Every pass sends a
// gap of 30 zero-bits and the speed packet, then polls the keys in a fixed order and runs the first
// one that fires: the left and right buttons step the speed up and down (at most once every 31
// passes), O, F1 and F2 toggle the functions with a burst of 100 function packets, A and R set the
// direction at stop, Escape ends the run with the track power cut.
//
// A packet the machine spoilt is sent again inside a burst, so a burst
// delivers 100 good ones; the run ends with a line that counts the spoilt
// packets, when there were some.
//
// Runs inside the click that started it and returns when the run ends. A
// data file that cannot be read throws its sys::FileError before any bit
// is sent. A burst with more spoilt packets than it may send again cuts the
// track power and throws track::TimingLost. Keys that can no longer be read
// (the X server went away) throw KeyStateError from the poll after the
// packet just sent, and whoever catches it cuts the track; nothing else
// ends a run.
void RunOperationMode(services::WindowServices& window, track::Signal& signal, KeyState& keys,
                      const store::DataFolder& folder);

}  // namespace operation
