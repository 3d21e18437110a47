// SPDX-License-Identifier: GPL-3.0-or-later
// What a decoder would receive from the program on recorded machines. Each
// profile of stalls (the format of the recorder, bench/record_stalls) is
// played again on a model clock under the real clock-timed signal, with its
// planning and without: operation mode's speed packets and the
// programming's write packets, for as long as the profile lasts, read with
// a decoder's rules; then a whole address programming from 3 to 5, its
// spoilt packets sent again, to see whether it completes and how long it
// takes.
//
// The machine is a stand-in here by design: the stalls are the recorded
// ones, the port writes cost a fixed 1 µs, and nothing else runs. It says
// how well the planning dodges a machine's stalls, not how the running
// program does; for that, read its own trace with quendra-decode.
//
// build/bin/replay_bench [PROFILE.csv...]: by default the project's own
// recordings (tests/data/interruptions) and the shared ones when present;
// --help prints the usage.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "check/replay/replay.h"
#include "check/replay/replayed_run.h"
#include "track/machine/stall_profile.h"

namespace {

constexpr int kRefused = 2;     // an option unknown
constexpr int kUnreadable = 1;  // a profile that cannot be read

constexpr const char* kUsage =
    "usage: replay_bench [PROFILE.csv...]\n"
    "Plays each stall profile (the format of record_stalls) again on a model clock and\n"
    "prints the packets a decoder would take, with the planning and without, and how a\n"
    "whole address programming goes. Without a profile: tests/data/interruptions and\n"
    "the interruptions folder of $QUENDRA_SHARED (../shared by default).\n";

// The command line: the profiles named, or --help, or a word refused.
struct Arguments {
  enum class Action { kRun, kHelp, kRefuse };
  Action action = Action::kRun;
  std::vector<std::filesystem::path> files;
  std::string refused;
};

Arguments Parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") return {Arguments::Action::kHelp, {}, {}};
    if (word.starts_with('-')) return {Arguments::Action::kRefuse, {}, std::string(word)};
    arguments.files.emplace_back(word);
  }
  return arguments;
}

std::vector<std::filesystem::path> ProfilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".csv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::filesystem::path> DefaultProfiles() {
  auto files = ProfilesIn(QUENDRA_OWN_PROFILES);
  const char* shared = std::getenv("QUENDRA_SHARED");
  const auto more =
      ProfilesIn(std::filesystem::path(shared ? shared : QUENDRA_SHARED_DEFAULT) / "interruptions");
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

void PrintShares(const char* what, const track::StallProfile& profile,
                 replay::ReplayedPackets packets) {
  const auto plain = replay::Replay(profile, profile.duration, packets, false);
  const auto planned = replay::Replay(profile, profile.duration, packets, true);
  std::printf(
      "  %-22s %5d of %5d  %5.1f %%   %5d of %5d  %5.1f %%   %+6.2f %%   %5d\n", what,
      plain.line.received, plain.sent, 100 * plain.share(), planned.line.received, planned.sent,
      100 * planned.share(),
      100.0 * static_cast<double>(planned.line.delayed) / static_cast<double>(planned.line.length),
      planned.line.reportedSpoilt);
}

void PrintProgramming(const char* how, const replay::ReplayedProgramming& run) {
  if (!run.completed) {
    std::printf("  programming, %-9s stops at « %s » after %.1f s, %d packets sent\n", how,
                run.stoppedAt.c_str(), static_cast<double>(run.length) / 1e9, run.sent);
    return;
  }
  std::printf(
      "  programming, %-9s completes in %.2f s: %d packets sent, %lld of them again, %d good for "
      "a decoder; planning added %.2f s\n",
      how, static_cast<double>(run.length) / 1e9, run.sent, static_cast<long long>(run.resent),
      run.received, static_cast<double>(run.delayed) / 1e9);
}

void PrintProfile(const std::filesystem::path& file) {
  const track::StallProfile profile = track::ReadStallProfile(file);
  std::printf("%s: %zu stalls in %.1f s\n", file.filename().c_str(), profile.stalls.size(),
              static_cast<double>(profile.duration) / 1e9);
  std::printf("  %-22s %-22s %-22s %-9s %s\n", "packets", "without planning", "with planning",
              "longer", "spoilt (layer)");
  PrintShares("operation mode", profile, replay::ReplayedPackets::kOperation);
  PrintShares("write packets (CV 1)", profile, replay::ReplayedPackets::kWrite);
  PrintShares("function bursts", profile, replay::ReplayedPackets::kBursts);
  PrintProgramming("unplanned", replay::ReplayAddressProgramming(profile, false));
  PrintProgramming("planned", replay::ReplayAddressProgramming(profile, true));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  auto [action, files, refused] = Parse(argc, argv);
  if (action == Arguments::Action::kHelp) {
    std::fputs(kUsage, stdout);
    return EXIT_SUCCESS;
  }
  if (action == Arguments::Action::kRefuse) {
    std::fprintf(stderr, "replay_bench: unknown option %s; try replay_bench --help\n",
                 refused.c_str());
    return kRefused;
  }
  if (files.empty()) files = DefaultProfiles();
  if (files.empty()) {
    std::fprintf(stderr, "no profile found: give some on the command line\n");
    return kRefused;
  }
  std::printf(
      "Packets good by a decoder's rules on replayed machines (model clock; see the top of\n"
      "bench/replay_bench.cpp for what stands in for the machine).\n\n");
  for (const auto& file : files) {
    try {
      PrintProfile(file);
    } catch (const std::exception& error) {
      std::fflush(stdout);
      std::fprintf(stderr, "replay_bench: %s\n", error.what());
      return kUnreadable;
    }
  }
}
