// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <ostream>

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

// Dies as asked; returns only for kSignalFromOutside. A file it needs goes
// into `folder`.
void Die(Death death, const std::filesystem::path& folder);

void PrintTo(Death death, std::ostream* out);

}  // namespace track_testing
