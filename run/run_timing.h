// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/window_services.h"
#include "store/data_files.h"
#include "track/signal/signal.h"
#include "track/signal/timing.h"

namespace run {

// The timing of every run that powers the track, read before its first bit:
// with counted halves, q1 from freq.txt; with halves timed by the clock, no
// file at all. Throws sys::FileError when a count is needed and freq.txt
// cannot be read.
track::Timing RunTiming(const track::Signal& signal, const store::DataFolder& folder);

// The same timing, shown in the text area as the run starts: "q1= 2300", or
// the line that says the clock times the halves.
track::Timing ReadAndShowRunTiming(services::WindowServices& window, const track::Signal& signal,
                                   const store::DataFolder& folder);

}  // namespace run
