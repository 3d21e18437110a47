// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/data_files.h"
#include "track/ack/listening.h"
#include "track/port/track_port.h"
#include "track/signal/signal.h"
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

}  // namespace app
