// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

#include "system/system_error.h"

namespace operation {

// The keys and mouse buttons operation mode polls, by their virtual-key
// codes: the same numbers whatever the keyboard layout or the platform.
inline constexpr int kKeyLeftButton = 1;
inline constexpr int kKeyRightButton = 2;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyA = 65;
inline constexpr int kKeyO = 79;
inline constexpr int kKeyR = 82;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF2 = 113;

// The keyboard and the mouse as the driving loop sees them: one key at a
// time, from the state of the whole desktop, whichever window has the focus.
// Query answers true when the key is down now, or was pressed since the
// previous query of that same key, so a tap shorter than a pass of the loop
// is not lost. A key nobody asks about keeps its press until it is asked.
//
// A query costs well under a microsecond and makes no system call: the
// loop asks between two packets while the track line is held. When the
// keyboard and the mouse can no longer be read (the X server went away),
// every query from then on throws KeyStateError, which ends the run: the
// user has lost the only way to stop the locomotive.
class KeyState {
 public:
  virtual ~KeyState() = default;

  virtual bool Query(int virtualKeyCode) = 0;
};

// Why the keyboard and the mouse cannot be read; what() is the French
// message for the user.
class KeyStateError : public sys::SystemError {
 public:
  using SystemError::SystemError;
};

}  // namespace operation
