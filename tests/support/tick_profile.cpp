// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tick_profile.h"

#include <algorithm>

namespace testing_support {

std::vector<track::Stall> PeriodicStalls(std::int64_t period, std::int64_t phase,
                                         const StallLength& length, std::int64_t duration) {
  std::vector<track::Stall> stalls;
  for (std::int64_t i = 0; i * period + phase < duration; ++i)
    stalls.push_back({i * period + phase, length(i)});
  return stalls;
}

track::StallProfile TickProfile(std::int64_t phase, const StallLength& length,
                                std::int64_t duration) {
  return {PeriodicStalls(kTickPeriod, phase, length, duration), duration};
}

void AddStalls(track::StallProfile& profile, const std::vector<track::Stall>& more) {
  profile.stalls.insert(profile.stalls.end(), more.begin(), more.end());
  std::ranges::stable_sort(profile.stalls, {}, &track::Stall::start);
}

}  // namespace testing_support
