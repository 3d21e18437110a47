// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"

namespace track {

// What the machine takes from a thread that spins on the monotonic clock as
// the signal's thread does: the clock read in the vDSO, the spin hint
// between two readings, the memory locked, the same priority (RealtimeRun)
// and, under SCHED_FIFO, the same sleeps to stay clear of the kernel's
// throttle. Every jump of more than kStallAtLeast between two readings is
// a stall.

inline constexpr std::int64_t kStallAtLeast = 2'000;  // ns

// Told, between two readings, how far the recording is; the time it takes
// is no stall. Called about once a second and once at the end.
using Progress =
    std::function<void(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds total)>;

// How the recording thread runs. The defaults are the signal's.
struct RecordingPlace {
  bool realtime = true;          // SCHED_FIFO where the user has the right
  std::optional<int> processor;  // pinned there; none leaves it to the scheduler
  // The sleeps of a real-time spin; none takes those the kernel's throttle
  // asks for (BreaksFor).
  std::optional<RealtimeBreaks> breaks;
};

// Spins for `length` and answers every stall, from the first reading. The
// stalls go to a buffer allocated and touched before the spin, room for
// kRecordedStallsPerSecond; a machine that stalls more often than that ends
// the recording where the buffer fills, and the profile's duration says
// how far it got. The sleeps of a real-time spin and the calls of
// `progress` are left out: the readings restart after each. Throws
// sys::FileError when the kernel's throttle cannot be read.
StallProfile RecordStalls(std::chrono::nanoseconds length, const Progress& progress,
                          const RecordingPlace& place = {});

// Twenty times what a virtual machine with a 1 ms tick shows.
inline constexpr std::int64_t kRecordedStallsPerSecond = 25'000;

}  // namespace track
