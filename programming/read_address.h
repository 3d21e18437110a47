// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/window_services.h"
#include "store/data_files.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

namespace programming {

// With a current sensor, the click of Command1 also asks the decoder on the
// programming track which address it holds, and adds a line that shows it
// beside the one stored in loco1.txt. CV 1 is read as every CV is
// (ReadCv: bit by bit, then the byte confirmed), after the packets a decoder
// wants once powered. The track is cut at the end; a decoder that does not
// answer is said on the line, since the stored address is still there to
// program from. An answer is a pulse within `limits`.
void ReadDecoderAddress(services::WindowServices& services, track::Signal& signal,
                        track::AckListening& listening, const store::DataFolder& folder,
                        const track::AnswerLimits& limits = track::kDecoderAnswerLimits);

}  // namespace programming
