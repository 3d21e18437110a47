// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/acknowledgement.h"

#include <algorithm>

namespace track {

Hearing JudgeAnswer(std::span<const AckSample> samples, std::int64_t windowStart,
                    std::int64_t windowEnd) {
  Hearing hearing;
  bool moved = false;
  bool pulseBegun = false;
  bool everyReadingInWindowActive = true;
  bool anyReadingInWindow = false;
  std::int64_t pulseStart = 0;
  bool inPulse = false;
  for (const AckSample& sample : samples) {
    const bool inWindow = windowStart <= sample.time && sample.time <= windowEnd;
    if (inWindow) {
      anyReadingInWindow = true;
      everyReadingInWindowActive = everyReadingInWindowActive && sample.active;
    }
    if (!sample.active) {
      inPulse = false;
      continue;
    }
    moved = true;
    if (!inPulse) {
      inPulse = true;
      pulseStart = sample.time;
    }
    const bool pulseInWindow = windowStart <= pulseStart && pulseStart <= windowEnd;
    if (pulseInWindow) {
      pulseBegun = true;
      hearing.longest = std::max(hearing.longest, sample.time - pulseStart);
    }
  }
  if (!moved) {
    hearing.heard = Heard::kLineNeverMoved;
  } else if (anyReadingInWindow && everyReadingInWindowActive) {
    hearing.heard = Heard::kLineStuck;
  } else if (hearing.longest >= kShortestAnswer) {
    hearing.heard = Heard::kAnswer;
  } else {
    hearing.heard = pulseBegun ? Heard::kNoise : Heard::kNoAnswer;
  }
  return hearing;
}

}  // namespace track
