// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <vector>

#include "dcc/bit_cells.h"

// The ways a child process of a test can die on its own, each made as a real
// program would meet it.

namespace track_testing {

enum class Death {
  kSignalFromOutside,  // does nothing: a signal from outside will end it
  kAbort,
  kTerminate,
  kBadPointer,
  kStackOverflow,
  kDivideByZero,
  kIllegalInstruction,
  kBusError,
  kExitDeepInside,
  kQuickExitDeepInside,
};

inline constexpr int kExitStatus = 7;  // what the exits deep inside give

// How long a child that dies may take to be gone.
inline constexpr std::chrono::seconds kEndsWithin{5};

// The idle packet a child sends while it waits for its end.
inline const std::vector<dcc::BitCells> kIdlePacket{
    {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}};

// Dies as asked; returns only for kSignalFromOutside. A file it needs goes
// into `folder`.
void Die(Death death, const std::filesystem::path& folder);

void PrintTo(Death death, std::ostream* out);

}  // namespace track_testing
