// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "track/decode/time_units.h"
#include "track/decode/vcd_reader.h"

namespace track::decode {

// The sample period of a recording made by sampling, from the grid its
// changes fall on: the largest period that divides every gap between two
// of them. A logic analyser at 50 kHz gives 20 µs, a trace timed to the
// nanosecond next to nothing. A grid coarser than half the shortest one
// half-bit is no sampler's (nothing could be read from it) but round
// numbers in a hand-made file: that file counts as exact, and 0 comes back.
// So does a grid finer than 0.1 µs, which moves no limit that matters (the
// program's own traces are timed to the nanosecond).
Picoseconds EstimateSamplePeriod(std::span<const LevelStep> steps);

inline constexpr Picoseconds kCoarsestSamplePeriod = 26 * kMicrosecond;
inline constexpr Picoseconds kFinestSamplePeriod = kMicrosecond / 10;

}  // namespace track::decode
