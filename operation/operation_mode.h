#pragma once

#include "operation/key_state.h"
#include "operation/shared/window_services.h"
#include "store/data_files.h"
#include "track/signal.h"

namespace operation {

// Operation mode: drives the locomotive whose address is in loco1.txt, at
// the signal's timing (with counted halves, the q1 of freq.txt), until Escape. Every pass sends a gap of 30
// zero-bits and the speed packet, then polls the keys in a fixed order and
// runs the first one that fires: the left and right buttons step the speed
// up and down (at most once every 31 passes), O, F1 and F2 toggle the
// functions with a burst of 100 function packets, A and R set the direction
// at stop, Escape ends the run with the track power cut.
//
// Runs inside the click that started it and returns when the run ends. A
// data file that cannot be read throws its store::FileError before any bit
// is sent; nothing else ends a run.
void RunOperationMode(WindowServices& window, track::Signal& signal, KeyState& keys,
                      const store::DataFolder& folder);

}  // namespace operation
