// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <string>
#include <vector>

#include "system/checked_output.h"
#include "tools/station/station_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  sys::CheckedOutput out(STDOUT_FILENO, sys::kStandardOutput);
  sys::CheckedOutput err(STDERR_FILENO, sys::kStandardError);
  return tools::RunStation(arguments, out, err);
}
