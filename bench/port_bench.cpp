// SPDX-License-Identifier: GPL-3.0-or-later
// What one step of the timing path costs on this machine: a write to the
// virtual port (with and without a trace), one Delay iteration, and how much
// the length of a Delay near a half-bit spreads from call to call, beside a
// wait of the same length on the steady clock. The spread of the clock wait
// is the noise of the machine; what the Delay adds beyond it is the loop's
// own drift (frequency scaling, interrupts).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/stats.h"
#include "track/port/track_port.h"
#include "track/signal/delay.h"
#include "track/virtual/virtual_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kHalfBitNs = 57'500;

template <typename Body>
double NanosecondsPer(long count, Body body) {
  const auto start = Clock::now();
  for (long i = 0; i < count; ++i) body(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(count);
}

double WriteCost(track::TrackPort& port) {
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(NanosecondsPer(
        1'000'000, [&](long i) { port.WriteLines(static_cast<std::uint8_t>(2 + (i & 1))); }));
    // Outside the timed run; a run fits in the trace's ring.
    port.WriteOutTrace();
  }
  return bench::Median(runs);
}

double IterationCost() {
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    track::Delay(2'000'000);
    runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 2e6);
  }
  return bench::Median(runs);
}

void PrintSpread(const char* what, const bench::Sample& durations) {
  std::printf("  %-22s p1 %8.2f  p50 %8.2f  p99 %8.2f  p99.9 %9.2f  max %9.2f µs\n", what,
              durations.Percentile(1), durations.Median(), durations.Percentile(99),
              durations.Percentile(99.9), durations.Max());
}

}  // namespace

int main() {
  track::TrackPort bare(std::make_unique<track::VirtualPort>());
  std::printf("virtual port write, no trace: %.1f ns (median of %d runs of 1e6)\n", WriteCost(bare),
              kRuns);

  const auto traceFile = std::filesystem::temp_directory_path() /
                         ("port_bench." + std::to_string(::getpid()) + ".vcd");
  {
    track::TrackPort traced(std::make_unique<track::VirtualPort>(),
                            std::make_unique<track::Trace>(traceFile));
    std::printf("virtual port write, traced:   %.1f ns (median of %d runs of 1e6)\n",
                WriteCost(traced), kRuns);
  }
  std::filesystem::remove(traceFile);

  const double iteration = IterationCost();
  std::printf("Delay iteration:              %.2f ns (median of %d runs of 2e6)\n", iteration,
              kRuns);

  const auto count = static_cast<std::int64_t>(kHalfBitNs / iteration);
  constexpr int kCalls = 20'000;
  std::printf("one half-bit of %.1f µs, %d calls each:\n", kHalfBitNs / 1e3, kCalls);
  PrintSpread(("Delay(" + std::to_string(count) + ")").c_str(),
              bench::TimeEach(kCalls, [&] { track::Delay(count); }));
  PrintSpread("steady-clock wait", bench::TimeEach(kCalls, [] {
                const auto end =
                    Clock::now() + std::chrono::nanoseconds(static_cast<long>(kHalfBitNs));
                while (Clock::now() < end) {
                }
              }));
  return 0;
}
