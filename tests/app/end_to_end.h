#pragma once

#include <string>

#include "tests/support/temp_folder.h"

namespace app_testing {

// loco1.txt for a short address, as the program writes it.
std::string AddressFile(int address);

// A delay count near a half-bit of 57.5 µs on a machine of these days. The
// end-to-end tests read their traces by what was sent, so any count works;
// this one gives them the pace of a real layout.
inline constexpr const char* kDelayCountFile = "2300\r\n";

// The level D0 rises to in the calibration's square wave, D1 low: "10".
int SquareWaveCycles(const std::string& vcd);

}  // namespace app_testing
