// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calibration/clock.h"
#include "run/window_services.h"
#include "store/data_files.h"
#include "track/port/track_port.h"

namespace calibration {

inline constexpr int kTestCycles = 50'000;

// Runs the square wave with the stored q1 for kTestCycles cycles, the loop
// of a calibration measurement made longer, and leaves two lines: "dt=" with
// the seconds it took and "f=" with the cycles per second. Reads freq.txt
// before anything goes to the port, so a missing, empty or unreadable file
// stops it with the port untouched. Writes no file.
void RunRateTest(run::WindowServices& window, track::TrackPort& port, Clock& clock,
                 const store::DataFolder& folder);

}  // namespace calibration
