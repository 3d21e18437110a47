// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/data_files.h"
#include "track/ack/listening.h"
#include "track/port/track_port.h"
#include "track/signal/signal.h"
#include "track/station.h"
#include "window/frm_main.h"

namespace app {

// The operations of the window's buttons, bound to the program's one port
// and to the data files of the working directory. With `listening` (a
// current sensor), the programming verifies what it wrote and Command1
// reads the decoder's address, both taking for an answer a pulse within
// `limits`.
window::Operations MakeOperations(track::TrackPort& port, track::Signal& signal,
                                  const store::DataFolder& folder,
                                  track::AckListening* listening = nullptr,
                                  const track::AnswerLimits& limits = track::kDecoderAnswerLimits);

// The same on the program's station, its current sensor heard when it has
// one; with a virtual port the status bar also shows what the virtual
// decoder's locomotive does.
window::Operations OperationsOn(track::Station& station, const store::DataFolder& folder);

}  // namespace app
