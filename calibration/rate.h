// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace calibration {

// Cycles per second of a measurement that lasted `nanoseconds`. Two equal
// clock readings leave no time to divide by: the cycles went faster than the
// clock can tell, so the rate is taken as infinite, which is above any
// target.
double CycleRate(int cycles, std::int64_t nanoseconds);

// The numbers of the "f=" and "dt=" lines, for a person to read: a rate to a
// tenth of a cycle per second ("8695.3", or "infini" when no time could be
// measured), seconds to the microsecond ("5.748213"). A decimal point
// whatever the desktop's language, like every number the program prints.
std::string RateText(double cyclesPerSecond);
std::string SecondsText(std::int64_t nanoseconds);

}  // namespace calibration
