// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sys {

// The cause of a failed system call in the user's language (French), for the
// messages the window shows. Falls back to the number for rare codes.
std::string DescribeErrno(int error);

// The cause of a failed system call on `path`: DescribeErrno, but a path
// that cannot be found because a folder on its way is missing names the
// first folder missing ("dossier /media/clé introuvable"), since the file
// itself was never the problem.
std::string DescribeErrnoOn(std::string_view path, int error);

}  // namespace sys
