// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"

namespace replay {

// An address programming from 3 to 5 as the script sends it, each spoilt
// packet sent again, on a replayed machine (ReplayWith): whether it
// completes, and what it costs.
struct ReplayedProgramming {
  bool completed = false;
  std::string stoppedAt;     // the step it stopped at, when it did not complete
  std::int64_t length = 0;   // ns
  int sent = 0;              // packets
  std::int64_t resent = 0;   // of them, for spoilt ones
  int received = 0;          // good by a decoder's rules
  std::int64_t delayed = 0;  // ns the planning added
};

// `breaks`: the rests of a real-time run (ReplayWith).
ReplayedProgramming ReplayAddressProgramming(const track::StallProfile& profile, bool planning,
                                             track::RealtimeBreaks breaks = {});

}  // namespace replay
