// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <errno.h>

namespace sys {

// The name the program was started by ("quendra", "quendra-cv"), at the head
// of the lines the track writes to standard error itself, so that each
// program signs its own. Safe in a signal handler: the C library set the
// pointer before main.
inline const char* ProgramName() noexcept { return program_invocation_short_name; }

}  // namespace sys
