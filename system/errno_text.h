// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sys {

// The cause of a failed system call in the user's language (French), for the
// messages the window shows. Falls back to the number for rare codes.
std::string DescribeErrno(int error);

}  // namespace sys
