// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/system_error.h"

#include "system/errno_text.h"

namespace sys {

std::string ErrnoMessage(std::string_view doing, int error, std::string_view subject) {
  return "Impossible " + std::string(doing) + " : " + DescribeErrnoOn(subject, error) + ".";
}

}  // namespace sys
