// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "check/replay/replay_clock.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"
#include "track/signal/signal.h"

namespace replay {

// What went out on a replayed machine, read with a decoder's rules.
struct ReplayedLine {
  int received = 0;          // packets good by a decoder's rules, whole preambles included
  int reportedSpoilt = 0;    // those the signal itself judged spoilt
  std::int64_t length = 0;   // ns from the first bit to the last
  std::int64_t delayed = 0;  // ns of that the planning added
};

// Runs `send` on the real clock-timed signal, started, on a clock that
// replays `profile` (a recorded machine, see ReplayTime), with or without
// planning, then reads what went out with a decoder's rules. `send` is
// given the signal and the replayed time; it sends what it likes and
// returns. `breaks` are the rests of a real-time run, which the signal
// takes on the machine when it was granted the priority: none for a run
// as an ordinary thread.
ReplayedLine ReplayWith(const track::StallProfile& profile, bool planning,
                        const std::function<void(track::Signal&, const ReplayTime&)>& send,
                        track::RealtimeBreaks breaks = {});

// What a replay sends, packet after packet, as the program does: operation
// mode's speed packet behind its 30 zero-bits, the programming's write
// packet with the 50 zero-bits after it, or bursts of 100 function packets
// back to back, each behind 30 zero-bits.
enum class ReplayedPackets { kOperation, kWrite, kBursts };

struct ReplayOutcome {
  int sent = 0;
  ReplayedLine line;

  double share() const { return sent == 0 ? 0 : static_cast<double>(line.received) / sent; }
};

// Those packets for `length` ns.
ReplayOutcome Replay(const track::StallProfile& profile, std::int64_t length,
                     ReplayedPackets packets, bool planning, track::RealtimeBreaks breaks = {});

}  // namespace replay
