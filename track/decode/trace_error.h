// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/system_error.h"

namespace track::decode {

// What a trace holds that its reader cannot take: the cause in French, with
// the line of the file where there is one, never the file's name, which
// Decode adds when it turns this into a FileError.
class TraceError : public sys::SystemError {
 public:
  using SystemError::SystemError;
};

}  // namespace track::decode
