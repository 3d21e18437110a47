// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "track/port/track_port.h"
#include "track/signal/delay.h"

namespace calibration {

// One cycle of the square wave on D0, with D1 (track power) clear all along:
// high for a Delay, low for a Delay. It is the very Delay that times the
// halves of the track bits, so a count found with it means the same time
// there.
inline void SquareCycle(track::TrackPort& port, std::int64_t iterations) {
  port.WriteLines(track::kTestLevel);
  track::Delay(iterations);
  port.WriteLines(track::kPowerOff);
  track::Delay(iterations);
}

// The timed part of a measurement: the cycles and their counter, nothing
// else, so that what is measured is what the track bits cost. Returns the
// cycles completed.
inline int RunSquareCycles(track::TrackPort& port, std::int64_t iterations, int cycles) {
  int completed = 0;
  while (completed < cycles) {
    SquareCycle(port, iterations);
    ++completed;
  }
  return completed;
}

}  // namespace calibration
