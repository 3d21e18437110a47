// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recorded_machines.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {
namespace {

std::optional<track::StallProfile> ProfileIn(const std::filesystem::path& folder,
                                             const std::string& name) {
  const auto file = folder / name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  return track::ReadStallProfile(file);
}

}  // namespace

std::optional<track::StallProfile> SharedProfile(const std::string& name) {
  const char* variable = std::getenv("QUENDRA_SHARED");
  return ProfileIn(
      std::filesystem::path(variable ? variable : QUENDRA_SHARED_DEFAULT) / "interruptions", name);
}

std::optional<track::StallProfile> OwnProfile(const std::string& name) {
  return ProfileIn(QUENDRA_OWN_PROFILES, name);
}

track::StallProfile FirstPart(const track::StallProfile& profile, std::int64_t length) {
  track::StallProfile part;
  part.duration = std::min(length, profile.duration);
  for (const auto& stall : profile.stalls) {
    if (stall.start + stall.length > part.duration) break;
    part.stalls.push_back(stall);
  }
  return part;
}

}  // namespace testing_support
