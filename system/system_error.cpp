// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/system_error.h"

#include "system/errno_text.h"

namespace sys {

std::string ErrnoMessage(std::string_view doing, int error) {
  return "Impossible " + std::string(doing) + " : " + DescribeErrno(error) + ".";
}

}  // namespace sys
