// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a long run of operation mode keeps its memory: the real bit layer
// (counted Delay) on the virtual port with a trace, driven for ten minutes
// (--seconds N to try it shorter) by a scripted key state that steps the
// speed up to the top and back down, toggles the functions and turns the
// direction at each stop. The resident memory (VmRSS) is printed at the
// start of the run, once a minute and at the end, with the size of the
// trace: a run of any length should hold what it held after its first
// minute.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/half_bit_count.h"
#include "bench/null_window.h"
#include "operation/key_state.h"
#include "operation/operation_mode.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"
#include "track/signal/delay.h"
#include "track/trace/trace.h"
#include "track/virtual/virtual_port.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kOneHalfNs = 57'500;

// VmRSS of /proc/self/status in kB, read without allocating so the reading
// does not move the figure it reads.
long ResidentKilobytes() {
  char text[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* line = std::strstr(text, "VmRSS:");
  return line ? std::strtol(line + 6, nullptr, 10) : -1;
}

// The keys of a driver at work, by pass of the loop (the left button is
// asked first in every pass): in each cycle of 2,000 passes the left button
// is held for the first 1,000 and the right one for the next 1,000, O, F1
// and F2 are tapped along the way and the direction turns at the stop.
// Escape once the time is up. Samples the memory once a minute.
class DriverAtWork final : public operation::KeyState {
 public:
  explicit DriverAtWork(Clock::duration length) : start_(Clock::now()), end_(start_ + length) {}

  bool Query(int key) override {
    if (key == operation::kKeyLeftButton) OnPass();
    const long inCycle = passes_ % kCycle;
    switch (key) {
      case operation::kKeyLeftButton: return inCycle < kCycle / 2;
      case operation::kKeyRightButton: return inCycle >= kCycle / 2 && inCycle < kCycle - 10;
      case operation::kKeyO: return inCycle == 400;
      case operation::kKeyF1: return inCycle == 1400;
      case operation::kKeyF2: return inCycle == 1600;
      case operation::kKeyA: return inCycle == kCycle - 5 && (passes_ / kCycle) % 2 == 1;
      case operation::kKeyR: return inCycle == kCycle - 5 && (passes_ / kCycle) % 2 == 0;
      case operation::kKeyEscape: return TimeIsUp();
      default: return false;
    }
  }

  long passes() const { return passes_; }
  long startKilobytes() const { return startKilobytes_; }
  long endKilobytes() const { return endKilobytes_; }

 private:
  static constexpr long kCycle = 2000;

  void OnPass() {
    ++passes_;
    if (passes_ == 1) {
      startKilobytes_ = ResidentKilobytes();
      std::printf("  start      VmRSS %6ld kB\n", startKilobytes_);
    }
    const auto minutes =
        std::chrono::duration_cast<std::chrono::minutes>(Clock::now() - start_).count();
    if (minutes > minutesShown_) {
      minutesShown_ = minutes;
      std::printf("  minute %2ld  VmRSS %6ld kB  passes %ld\n", static_cast<long>(minutes),
                  ResidentKilobytes(), passes_);
      std::fflush(stdout);
    }
  }

  // Read at the last pass, with everything of the run still in place.
  bool TimeIsUp() {
    if (Clock::now() < end_) return false;
    endKilobytes_ = ResidentKilobytes();
    return true;
  }

  Clock::time_point start_;
  Clock::time_point end_;
  long passes_ = 0;
  long minutesShown_ = 0;
  long startKilobytes_ = -1;
  long endKilobytes_ = -1;
};

int Usage() {
  std::fprintf(stderr, "usage: memory_bench [--seconds N] [--keep-trace]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 600;
  bool keepTrace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--seconds" && i + 1 < argc) {
      seconds = std::strtol(argv[++i], nullptr, 10);
      if (seconds < 1) return Usage();
    } else if (word == "--keep-trace") {
      keepTrace = true;
    } else {
      return Usage();
    }
  }
  const auto folder =
      std::filesystem::temp_directory_path() / ("memory_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const store::DataFolder files(folder);
  files.WriteAddressCells({0, 0, 0, 0, 0, 0, 1, 1});
  files.WriteDelayCount(
      static_cast<std::int64_t>(bench::MeasureHalfBitCount(folder / "scratch.vcd").q1));

  const auto trace = folder / "run.vcd";
  std::printf("operation mode for %ld s on the virtual port, traced to %s\n", seconds,
              trace.c_str());
  std::printf(
      "keys: a scripted key state (speed up and down, F0 F1 F2, direction), not the X11 one\n");
  std::printf("window: a stand-in that shows and keeps nothing, not the Qt window\n");
  std::fflush(stdout);
  DriverAtWork keys{std::chrono::seconds(seconds)};
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(trace));
    track::CountedTrackSignal signal(port);
    bench::NullWindow window;
    operation::RunOperationMode(window, signal, keys, files);
    port.Release();
  }
  const long endKilobytes = keys.endKilobytes();
  std::printf("  end        VmRSS %6ld kB  passes %ld\n", endKilobytes, keys.passes());
  std::printf("VmRSS start %ld kB, end %ld kB (%+ld kB); trace %.1f MB\n", keys.startKilobytes(),
              endKilobytes, endKilobytes - keys.startKilobytes(),
              static_cast<double>(std::filesystem::file_size(trace)) / 1e6);
  if (!keepTrace) std::filesystem::remove_all(folder);
  return 0;
}
