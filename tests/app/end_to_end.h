// SPDX-License-Identifier: GPL-3.0-or-later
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

// loco1.txt at address 3 and freq.txt at kDelayCountFile in the folder.
void WriteDataFiles(const testing_support::TempFolder& folder);

// The cycles of the calibration's square wave in a trace: rises of D0 with D1 low.
int SquareWaveCycles(const std::string& vcd);

}  // namespace app_testing
