// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ack/listening.h"

#include "system/monotonic_clock.h"

namespace track {

void TrackListening::SendGapListening(int zeroBits, std::vector<AckSample>& heard) {
  const sys::MonotonicClock clock;
  for (int i = 0; i < zeroBits; ++i) {
    signal_.SendGap(1);
    const bool active = line_.Active(port_.ReadStatus());
    heard.push_back({clock.Now(), active});
    port_.RecordAck(active);
  }
}

}  // namespace track
