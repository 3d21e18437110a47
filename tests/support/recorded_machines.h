// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "track/machine/stall_profile.h"

namespace testing_support {

// The machines recorded for the tests, as stall profiles: the shared ones,
// in the interruptions/ folder of the one QUENDRA_SHARED names (by default
// the one beside the project), and the project's own, in
// tests/data/interruptions. Nothing when the file is not there, so that a
// test can skip.
std::optional<track::StallProfile> SharedProfile(const std::string& name);
std::optional<track::StallProfile> OwnProfile(const std::string& name);

// The first `length` ns of a recording, to replay for less time.
track::StallProfile FirstPart(const track::StallProfile& profile, std::int64_t length);

}  // namespace testing_support

#define REQUIRE_PROFILE(variable, name)                       \
  const auto variable = testing_support::SharedProfile(name); \
  if (!variable)                                              \
  GTEST_SKIP() << "profile " << (name)                        \
               << " not found: set QUENDRA_SHARED to "        \
                  "the folder holding interruptions/"
