// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace app {

// The whole program: reads the command line, then opens the window on the
// port asked for and runs until the window is closed, or checks the
// machine (--check, RunMachineCheck). Returns the exit status: 0, or 2 for
// a command line refused or a trace file that cannot be created (said on
// stderr); --check has its own.
int RunProgram(int argc, char** argv);

inline constexpr int kExitRefused = 2;

}  // namespace app
