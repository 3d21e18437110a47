// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/end_to_end.h"

#include <sstream>

namespace app_testing {

std::string AddressFile(int address) {
  std::string text = "0\r\n0\r\n0\r\n0\r\n";
  for (int bit = 3; bit >= 0; --bit) text += std::to_string(address >> bit & 1) + "\r\n";
  return text;
}

void WriteDataFiles(const testing_support::TempFolder& folder) {
  folder.Write("loco1.txt", AddressFile(3));
  folder.Write("freq.txt", kDelayCountFile);
}

int SquareWaveCycles(const std::string& vcd) {
  std::istringstream in(vcd.substr(vcd.find("$enddefinitions")));
  std::string token;
  in >> token >> token;
  bool d1 = false;
  int cycles = 0;
  while (in >> token) {
    if (token == "1\"") d1 = true;
    if (token == "0\"") d1 = false;
    if (token == "1!" && !d1) ++cycles;
  }
  return cycles;
}

}  // namespace app_testing
