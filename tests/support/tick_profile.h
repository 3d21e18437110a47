// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "track/machine/stall_profile.h"

namespace testing_support {

// The machine's times, in ns as the profiles count them.
inline constexpr std::int64_t kUs = 1'000;
inline constexpr std::int64_t kMs = 1'000 * kUs;

inline constexpr std::int64_t kTwoSeconds = 2'000 * kMs;
inline constexpr std::int64_t kTickPeriod = 4 * kMs;  // the kernel's tick at 250 Hz

// How long the stall of the i-th period lasts, the first one 0.
using StallLength = std::function<std::int64_t(std::int64_t i)>;

// A source of stalls over `duration`: one every `period`, `phase` into it.
std::vector<track::Stall> PeriodicStalls(std::int64_t period, std::int64_t phase,
                                         const StallLength& length,
                                         std::int64_t duration = kTwoSeconds);

// What a spinning thread sees over `duration` of a machine whose only
// source is the tick, `phase` into its period.
track::StallProfile TickProfile(std::int64_t phase, const StallLength& length,
                                std::int64_t duration = kTwoSeconds);

// `more` stalls among the profile's own, all kept in time order.
void AddStalls(track::StallProfile& profile, const std::vector<track::Stall>& more);

}  // namespace testing_support
