// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "track/stall_learner.h"

namespace track {

// What a replay sends, packet after packet, as the program does: operation
// mode's speed packet behind its 30 zero-bits, or the programming's write
// packet with the 50 zero-bits after it.
enum class ReplayedPackets { kOperation, kWrite };

struct ReplayOutcome {
  int sent = 0;
  int received = 0;          // good by a decoder's rules
  int reportedSpoilt = 0;    // what the signal itself judged spoilt
  std::int64_t length = 0;   // ns the packets took
  std::int64_t delayed = 0;  // ns of that the planning added

  double share() const { return sent == 0 ? 0 : static_cast<double>(received) / sent; }
};

// Sends those packets for `length` ns through the real clock-timed signal,
// on a clock that replays `stalls` (a recorded machine, see ReplayTime),
// with or without planning, and reads what went out with a decoder's rules.
ReplayOutcome Replay(std::span<const Gap> stalls, std::int64_t length, ReplayedPackets packets,
                     bool planning);

}  // namespace track
