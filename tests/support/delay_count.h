// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace testing_support {

// The delay count of a 57.5 µs half-bit on this machine, from the fastest
// of a few timed runs of the loop (noise only ever makes a run slower).
double MeasuredHalfBitCount();

}  // namespace testing_support
