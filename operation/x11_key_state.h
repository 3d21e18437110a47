// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "operation/key_state.h"

namespace operation {

// The key state of one run of operation mode, read from the X server named
// by `displayName` (empty: the DISPLAY of the environment). Opened at the
// click, before any file is read or any bit sent: it reads the whole state of
// the keyboard and the buttons then, and follows them from there. Throws
// KeyStateError when there is no X display to read from (none set, a Wayland
// session without X, a server that refuses the connection or lacks
// XInput 2.1). The key state reads its connection on a thread of its own,
// which ends with it; it never lets Xlib end the program when the server
// goes (see x11_connection.h for what that changes for other connections).
std::unique_ptr<KeyState> OpenKeyState(const std::string& displayName = {});

}  // namespace operation
