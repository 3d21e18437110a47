// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/window_services.h"
#include "store/data_files.h"
#include "track/signal/signal.h"
#include "track/signal/timing.h"

namespace run {

// The timing of a run that powers the track, read and shown before its
// first bit: with counted halves, q1 from freq.txt and the line "q1= 2300";
// with halves timed by the clock, no file at all and the line that says so.
// Throws sys::FileError when a count is needed and freq.txt cannot be read.
track::Timing ReadRunTiming(WindowServices& window, const track::Signal& signal,
                            const store::DataFolder& folder);

// The same timing, for a run that prints no line of it: freq.txt is read
// only when the halves are counted.
track::Timing RunTiming(const track::Signal& signal, const store::DataFolder& folder);

}  // namespace run
