// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/clocked_track_signal.h"

namespace track {

template class BasicClockedTrackSignal<sys::MonotonicClock>;

}  // namespace track
