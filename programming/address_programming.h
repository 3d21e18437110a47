// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

#include "programming/address_file_write.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "system/system_error.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

// programming/: writing a new short address into the decoder of the
// locomotive on the programming track. The run is one fixed script of
// function, reset and service-mode write packets with a cut of the track
// power in the middle; it is written as a table of phases (script.h) run by
// a small loop. Without a current sensor it never learns whether the
// decoder took the address; with one, it ends with a verify of CV 1 and
// hears the decoder's answer.
//
// It sees the window, the track and the data files only through the
// interfaces it is given, so the whole run can be recorded in a test.

namespace programming {

// Opens the programming: puts the stored address in the new address's box as
// its starting value and shows the programming controls. Throws FileError,
// and shows nothing, when loco1.txt cannot be read.
void OpenAddressProgramming(services::WindowServices& services, const store::DataFolder& folder);

// The click of "Programmation": takes the new address from its box, sends
// the whole script, stores the address in loco1.txt, cuts the track power,
// says "Programmation effectuée" and hides the programming controls.
//
// Throws, and leaves the controls as they are, when loco1.txt (or, with
// counted halves, freq.txt) cannot be read or the typed address is refused (sys::InputError); all
// of that happens before the first bit. A loco1.txt that fails in the middle of the script cuts the
// track power and throws a sys::FileError that says the decoder may hold an address the file does
// not. A phase that cannot make good the packets the machine spoilt cuts the power and throws
// track::TimingLost. Every run that sent bits ends with a line counting the
// spoilt packets in the text area, when there were some.
//
// With `listening` (a current sensor on the programming track), the eight
// phases are followed by a verify of CV 1 for the new address, confirmed as
// quendra-cv confirms a write: an answer, within `limits`, at the new
// address, and silence at its complement, which CV 1 cannot hold beside it.
// The text area says whether the decoder confirmed it; one that did not, and
// a line that answers every question, cut the track and throw NotConfirmed,
// leaving the controls as they are for another try.
//
// `startAddressWrite` is how loco1.txt takes the new address beside the
// packets of phase 5.
void RunAddressProgramming(services::WindowServices& services, track::Signal& signal,
                           const store::DataFolder& folder,
                           track::AckListening* listening = nullptr,
                           const track::AnswerLimits& limits = track::kDecoderAnswerLimits,
                           const AddressWriteStart& startAddressWrite = StartAddressFileWrite);

class NotConfirmed : public sys::SystemError {
 public:
  using SystemError::SystemError;
};

}  // namespace programming
