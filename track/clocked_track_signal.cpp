// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/clocked_track_signal.h"

namespace track {

template class BasicClockedTrackSignal<MonotonicClock>;

}  // namespace track
