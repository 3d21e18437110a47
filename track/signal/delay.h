// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace track {

// The one timed wait of the program. Every half of every track bit and every
// half of the calibration's square wave is one call, so a delay count found
// by the calibration means the same time wherever it is used. The loop body
// is a spin-wait hint that the compiler may not remove; it makes one
// iteration cost tens of nanoseconds, so a half-bit takes a count in the
// thousands. How long exactly depends on the processor and its clock: that
// is what the calibration measures.
void Delay(std::int64_t iterations);

// The iterations a delay count stands for: the whole numbers from 1 to n,
// that is the whole part of n for n of at least 1, and none below 1.
std::int64_t DelayIterations(double count);

}  // namespace track
