// SPDX-License-Identifier: GPL-3.0-or-later
// How close the program's track signal comes to the DCC timing on this
// machine, on the program's own path: operation mode with nothing pressed
// for a few seconds, its keys polled through the real X11 key state
// (operation::OpenKeyState) on an Xvfb started here, the bits going to the
// virtual port with its trace. Escape is tapped on that server to end each
// run. The window is the one stand-in: its calls do nothing here (a run
// with nothing pressed only prints its first and last lines).
//
// Three runs, one after the other: the bit layer timed by the clock (the
// program's default), the counted Delay (--timing count, with a q1 measured
// now for 57.5 µs halves), and a reference layer whose halves each wait on
// the steady clock from their own start. Each trace is read back: the share
// of one halves inside 55-61 µs (a command station's window) and inside
// 52-64 µs (a decoder's), how much longer the end bit's second half is than
// the other one halves (median; the poll of the keys lands around it), the
// packets the track decoder finds good by a decoder's limits, and the
// packets the layer itself reported spoilt.
//
// Needs Xvfb and xdotool.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "bench/half_bit_count.h"
#include "bench/null_window.h"
#include "bench/stats.h"
#include "operation/operation_mode.h"
#include "operation/x11_key_state.h"
#include "store/data_files.h"
#include "tests/support/xvfb_server.h"
#include "track/decode/decode.h"
#include "track/decode/half_bits.h"
#include "track/decode/vcd_reader.h"
#include "track/signal/clocked_track_signal.h"
#include "track/signal/counted_track_signal.h"
#include "track/signal/delay.h"
#include "track/virtual/virtual_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using track::decode::Picoseconds;
constexpr auto kRunLength = std::chrono::seconds(6);
constexpr double kOneHalfNs = 57'500;

// The reference: the same bits, each half waiting on the steady clock from
// its own start, so that whatever runs between two halves lengthens them.
class ReferenceSignal final : public track::Signal {
 public:
  explicit ReferenceSignal(track::TrackPort& port) : port_(port) {}
  void Start(const track::Timing&) override {}
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override {
    for (int i = 0; i < preamble; ++i) Bit(1);
    for (const auto& byte : bytes) {
      Bit(0);
      for (const auto cell : byte) Bit(cell != 0 ? 1 : 0);
    }
    Bit(1);
    return true;
  }
  void SendGap(int zeroBits) override {
    for (int i = 0; i < zeroBits; ++i) Bit(0);
  }
  void WriteLines(std::uint8_t value) override { port_.WriteLines(value); }
  // Nobody listens to the benchmark's line.
  void ReadLineWhileSending(track::LineReader*) override {}
  bool NeedsDelayCount() const override { return false; }

 private:
  void Bit(int one) {
    const auto half =
        std::chrono::nanoseconds(static_cast<long>(one ? kOneHalfNs : 3 * kOneHalfNs));
    for (const int level : {2, 3}) {
      const auto end = Clock::now() + half;
      port_.WriteLines(static_cast<std::uint8_t>(level));
      while (Clock::now() < end) {
      }
    }
  }
  track::TrackPort& port_;
};

struct Halves final : track::decode::LineListener {
  std::vector<track::decode::HalfBit> all;
  void OnHalfBit(const track::decode::HalfBit& half) override { all.push_back(half); }
  void OnPowerOff(Picoseconds) override {}
  void OnPowerOn(Picoseconds) override {}
  void OnEnd(Picoseconds) override {}
};

std::vector<track::decode::HalfBit> ReadHalves(const std::filesystem::path& trace) {
  Halves halves;
  std::ifstream in(trace);
  track::decode::VcdReader reader(in);
  reader.Follow("D0", 0);
  reader.Follow("D1", 1);
  track::decode::HalfBitSplitter splitter(true, {&halves});
  for (track::decode::LevelStep step; reader.Next(step);) splitter.OnStep(step);
  return halves.all;
}

void Report(const char* layer, const std::filesystem::path& trace, std::int64_t reportedSpoilt) {
  const auto packets = track::decode::DecodePacketsOfFile(trace);
  const auto good =
      std::count_if(packets.begin(), packets.end(), [](const auto& p) { return p.ok(); });
  // A packet's end bit begins its second half where the decoder ends it.
  std::set<Picoseconds> endBitSeconds;
  for (const auto& packet : packets) endBitSeconds.insert(packet.end);

  std::vector<double> oneHalves, endBitHalves;
  const double midpoint = 2 * kOneHalfNs / 1e3;
  for (const auto& half : ReadHalves(trace)) {
    const double us = static_cast<double>(half.length) / 1e6;
    if (endBitSeconds.contains(half.start)) {
      endBitHalves.push_back(us);
    } else if (us < midpoint) {
      oneHalves.push_back(us);
    }
  }
  const bench::Sample ones(std::move(oneHalves));
  const bench::Sample endBits(std::move(endBitHalves));
  std::printf("%s:\n", layer);
  std::printf(
      "  one halves %zu: %.2f %% inside 55-61 µs, %.2f %% inside 52-64 µs, median %.2f µs\n",
      ones.size(), ones.PercentInside(55, 61), ones.PercentInside(52, 64), ones.Median());
  std::printf("  end bit's second half: median %.2f µs, %+.2f µs beside the other one halves\n",
              endBits.Median(), endBits.Median() - ones.Median());
  std::printf("  packets good by a decoder's limits: %ld of %zu (%.1f %%)\n",
              static_cast<long>(good), packets.size(),
              100.0 * static_cast<double>(good) /
                  static_cast<double>(std::max<std::size_t>(packets.size(), 1)));
  if (reportedSpoilt < 0) {
    std::printf("  spoilt packets reported by the layer: (it cannot tell)\n");
  } else {
    std::printf("  spoilt packets reported by the layer: %lld; bad for the decoder: %ld\n",
                static_cast<long long>(reportedSpoilt),
                static_cast<long>(packets.size()) - static_cast<long>(good));
  }
}

double FindQ1(const std::filesystem::path& scratch) {
  const bench::HalfBitCount count = bench::MeasureHalfBitCount(scratch);
  std::printf("Delay iteration %.2f ns, traced virtual write %.1f ns: q1 %.0f\n", count.iterationNs,
              count.writeNs, count.q1);
  return count.q1;
}

enum class Layer { kClock, kCount, kReference };

void RunOne(Layer layer, const testing_support::XvfbServer& server,
            const std::filesystem::path& folder) {
  const store::DataFolder files(folder);
  if (layer == Layer::kCount)
    files.WriteDelayCount(static_cast<std::int64_t>(FindQ1(folder / "scratch.vcd")));
  const auto trace = folder / "run.vcd";
  std::int64_t spoilt = -1;
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(trace));
    track::ClockedTrackSignal clocked(port);
    track::CountedTrackSignal counted(port);
    ReferenceSignal reference(port);
    track::Signal& signal = layer == Layer::kClock   ? static_cast<track::Signal&>(clocked)
                            : layer == Layer::kCount ? static_cast<track::Signal&>(counted)
                                                     : reference;
    const auto keys = operation::OpenKeyState(server.display());
    std::thread user([&] {
      std::this_thread::sleep_for(kRunLength);
      server.Xdotool({"key", "Escape"});
    });
    bench::NullWindow window;
    operation::RunOperationMode(window, signal, *keys, files);
    user.join();
    if (layer != Layer::kReference) spoilt = signal.spoiltPackets();
    port.Release();
  }
  const char* names[] = {"clock timing (the default)", "count timing (the calibrated Delay)",
                         "steady-clock reference (each half timed from its own start)"};
  Report(names[static_cast<int>(layer)], trace, layer == Layer::kCount ? -1 : spoilt);
}

}  // namespace

int main() {
  if (const auto missing = testing_support::XvfbServer::Missing(); !missing.empty()) {
    std::fprintf(stderr, "signal_timing_bench needs %s (apt-get install xvfb xdotool)\n",
                 missing.c_str());
    return 1;
  }
  std::ifstream load("/proc/loadavg");
  std::string loadNow;
  std::getline(load, loadNow);
  std::printf("operation mode, nothing pressed, %lld s per layer; load average %s\n",
              static_cast<long long>(kRunLength.count()), loadNow.c_str());
  const auto folder = std::filesystem::temp_directory_path() /
                      ("signal_timing_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  store::DataFolder(folder).WriteAddressCells({0, 0, 0, 0, 0, 0, 1, 1});
  {
    const testing_support::XvfbServer server;
    for (const Layer layer : {Layer::kClock, Layer::kCount, Layer::kReference})
      RunOne(layer, server, folder);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
