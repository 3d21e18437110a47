// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_port.h"

#include "track/port/port_error.h"

namespace testing_support {

void RecordingPort::Open() {
  ++opens_;
  if (openError_ != 0) throw track::PortError(Name(), openError_, "ouverture refusée pour l'essai");
}

}  // namespace testing_support
