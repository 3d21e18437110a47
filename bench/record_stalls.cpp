// SPDX-License-Identifier: GPL-3.0-or-later
// Records what this machine takes from a thread that spins on the clock as
// the signal's thread does, and writes it as a stall profile:
//
//   record_stalls SECONDS FILE [--ordinary] [--pin CPU] [--breaks SLEEP_MS EVERY_MS]
//
// By default the thread runs as the signal's would: real-time when the user
// has the right, with the sleeps the kernel's throttle asks for, on no
// processor of its own. --ordinary keeps it an ordinary thread; --pin CPU
// pins it to one processor; --breaks has a real-time spin sleep SLEEP_MS
// every EVERY_MS whatever the throttle. It prints how it ran and the
// figures of the stalls.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/stats.h"
#include "store/data_files.h"
#include "system/file_error.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"
#include "track/machine/stall_recorder.h"

namespace {

std::chrono::nanoseconds Nanoseconds(double milliseconds) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(milliseconds * 1e6));
}

struct Arguments {
  double seconds = 0;
  std::string file;
  track::RecordingPlace place;
};

std::optional<Arguments> Parse(int argc, char** argv) {
  if (argc < 3) return std::nullopt;
  Arguments arguments;
  char* end = nullptr;
  arguments.seconds = std::strtod(argv[1], &end);
  if (*end != '\0' || !(arguments.seconds > 0)) return std::nullopt;
  arguments.file = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--ordinary") {
      arguments.place.realtime = false;
    } else if (word == "--pin" && i + 1 < argc) {
      arguments.place.processor = std::atoi(argv[++i]);
    } else if (word == "--breaks" && i + 2 < argc) {
      const double sleep = std::strtod(argv[++i], nullptr);
      const double every = std::strtod(argv[++i], nullptr);
      if (!(sleep > 0 && every > sleep)) return std::nullopt;
      arguments.place.breaks = track::RealtimeBreaks{Nanoseconds(sleep), Nanoseconds(every)};
    } else {
      return std::nullopt;
    }
  }
  return arguments;
}

double Milliseconds(std::chrono::nanoseconds length) {
  return std::chrono::duration<double, std::milli>(length).count();
}

void PrintHow(const track::RecordingPlace& place) {
  const auto throttle = track::ReadRealtimeThrottle();
  const auto breaks = place.breaks ? *place.breaks : track::BreaksFor(throttle);
  std::printf("throttle %lld of %lld us; ", static_cast<long long>(throttle.runtime),
              static_cast<long long>(throttle.period));
  if (!place.realtime) {
    std::printf("an ordinary thread");
  } else {
    // The recorder takes its own guards: these only ask.
    const track::RealtimeRun probe;
    std::printf("%s", probe.granted() ? "SCHED_FIFO" : "real-time refused, an ordinary thread");
    if (probe.granted() && breaks.Needed()) {
      std::printf(", sleeping %.1f ms every %.1f ms", Milliseconds(breaks.sleep),
                  Milliseconds(breaks.every));
    }
  }
  if (place.processor) {
    const track::PinnedRun probe(place.processor);
    std::printf(", %s to processor %d", probe.pinned() ? "pinned" : "refused pinning",
                *place.processor);
  }
  std::printf("\n");
}

void PrintFigures(const track::StallProfile& profile) {
  std::vector<double> lengths;
  double lost = 0;
  int overMillisecond = 0;
  int from15 = 0;
  for (const track::Stall& stall : profile.stalls) {
    const double us = static_cast<double>(stall.length) / 1e3;
    lengths.push_back(us);
    lost += us;
    overMillisecond += us > 1000;
    from15 += us >= 15;
  }
  const double seconds = static_cast<double>(profile.duration) / 1e9;
  const bench::Sample sample(std::move(lengths));
  std::printf("%.3f s: %zu stalls (%.0f/s, %.0f/s of 15 us or more), %.2f ms lost (%.3f %%)\n",
              seconds, sample.size(), static_cast<double>(sample.size()) / seconds,
              from15 / seconds, lost / 1e3, lost / 1e4 / seconds);
  std::printf("length us: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f; %d over 1 ms\n", sample.Median(),
              sample.Percentile(90), sample.Percentile(99), sample.Max(), overMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = Parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr,
                 "usage: record_stalls SECONDS FILE [--ordinary] [--pin CPU] [--breaks SLEEP_MS "
                 "EVERY_MS]\n");
    return 2;
  }
  try {
    // The profile must not replace loco1.txt or freq.txt, as no output may.
    store::RefuseDataFile(arguments->file, {"la mesure", "mesure.csv"});
  } catch (const sys::InputError& error) {
    std::fprintf(stderr, "record_stalls: %s\n", error.what());
    return 2;
  }
  try {
    PrintHow(arguments->place);
    const auto length =
        std::chrono::nanoseconds(static_cast<std::int64_t>(arguments->seconds * 1e9));
    const auto profile = track::RecordStalls(
        length,
        [](std::chrono::nanoseconds elapsed, std::chrono::nanoseconds total) {
          std::fprintf(stderr, "\r%.0f / %.0f s", Milliseconds(elapsed) / 1e3,
                       Milliseconds(total) / 1e3);
        },
        arguments->place);
    std::fprintf(stderr, "\n");
    track::WriteStallProfile(arguments->file, profile);
    PrintFigures(profile);
    std::printf("written to %s\n", arguments->file.c_str());
  } catch (const sys::FileError& error) {
    std::fprintf(stderr, "record_stalls: %s\n", error.what());
    return 1;
  }
  return 0;
}
