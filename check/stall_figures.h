// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "track/machine/stall_learner.h"
#include "track/machine/stall_profile.h"

namespace check {

// A stall that holds an edge of a one bit up by more than the 6 µs a
// decoder lets its two halves differ may spoil the bit.
inline constexpr std::int64_t kMaySpoilABit = 6'000;  // ns

// A stall this long is the processor given to another program, or taken by
// the kernel or a virtual machine's host: no plan dodges it.
inline constexpr std::int64_t kTakenAway = 1'000'000;  // ns

// What a recording says of the machine's stalls, learnt as the signal
// learns them (track::StallLearner).
struct StallFigures {
  std::int64_t duration = 0;  // ns recorded
  std::size_t stalls = 0;     // every one recorded, from 2 µs
  // The periodic sources, as learnt at the end of the recording.
  std::vector<track::StallSource> sources;
  // The stalls of kMaySpoilABit or more that the forecast did not hold
  // when they came, and the longest of those.
  std::size_t others = 0;
  std::int64_t longestOther = 0;  // ns
  // The stalls of kTakenAway or more, periodic or not, and the longest.
  std::size_t takenAway = 0;
  std::int64_t longest = 0;  // ns, of every stall

  double OthersPerSecond() const;
};

// Feeds the profile's stalls to a learner as a spinning signal would see
// them. A stall counts as periodic when it starts inside the forecast the
// learner had made by then without its margin; those that came before it
// forecast anything are judged by its first forecast (or its last, on a
// machine where it never found a source).
StallFigures FigureStalls(const track::StallProfile& profile);

}  // namespace check
