// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "system/system_error.h"

namespace track {

// The port could not be opened or written. what() is the message for the
// user, naming the device, the cause and what to do about it.
class PortError : public sys::SystemError {
 public:
  using SystemError::SystemError;

  const std::string& device() const { return subject(); }
};

}  // namespace track
