// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/system/system_error.h"

#include "store/system/errno_text.h"

namespace store {

std::string ErrnoMessage(std::string_view doing, int error) {
  return "Impossible " + std::string(doing) + " : " + DescribeErrno(error) + ".";
}

}  // namespace store
