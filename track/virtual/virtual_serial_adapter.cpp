// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_serial_adapter.h"

namespace track {

template class BasicVirtualSerialAdapter<sys::MonotonicClock>;

}  // namespace track
