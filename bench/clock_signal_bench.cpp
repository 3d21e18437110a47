// SPDX-License-Identifier: GPL-3.0-or-later
// How well the clock-timed bit layer keeps the DCC timing on this machine,
// with its planning on and off, beside the counted loop. Each sends
// about three seconds of operation-mode passes (a gap of 30 zero-bits, then
// a speed packet) on the virtual port with a trace, and reads the trace
// back: the share of one halves inside 55–61 µs and 52–64 µs, the packets
// the layer counted spoilt, the packets the track decoder finds bad, and
// how much longer the planning made the run.
//
// The layer is driven directly, without the window and without the X11 key
// state: nothing stands between two passes. signal_timing_bench runs the
// real program path.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "dcc/cells.h"
#include "track/decode/decode.h"
#include "track/signal/clocked_track_signal.h"
#include "track/signal/counted_track_signal.h"
#include "track/signal/delay.h"
#include "track/virtual/virtual_port.h"

namespace {

constexpr int kPasses = 150;

struct Figures {
  double inStation = 0;  // % of one halves inside 55–61 µs
  double inDecoder = 0;  // inside 52–64 µs
  std::size_t packets = 0;
  std::size_t bad = 0;
  long long spoilt = -1;          // -1: the layer cannot tell
  double delayedMs = -1;          // -1: the layer does not plan
  std::size_t badUnreported = 0;  // bad for the decoder, yet reported whole
};

// When each packet went out, from the first write of the trace, and
// whether the layer said it went out whole.
struct Sent {
  std::int64_t start;
  std::int64_t end;
  bool whole;
};

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<dcc::BitCells> SpeedPacket() {
  const dcc::BitCells address{0, 0, 0, 0, 0, 0, 1, 1};
  const dcc::BitCells speed{0, 1, 1, 0, 0, 0, 0, 0};
  return {address, speed, dcc::XorCells({address, speed})};
}

// The lengths of the halves on D0, in µs, from the trace.
std::vector<double> OneHalves(const std::filesystem::path& file) {
  std::ifstream vcd(file);
  std::vector<long long> changes;
  long long now = 0;
  for (std::string token; vcd >> token;) {
    if (token[0] == '#') now = std::stoll(token.substr(1));
    if (token == "0!" || token == "1!") changes.push_back(now);
  }
  std::vector<double> ones;
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const double half = static_cast<double>(changes[i] - changes[i - 1]) / 1000;
    if (half > 40 && half < 80) ones.push_back(half);
  }
  return ones;
}

Figures Read(const std::filesystem::path& file, const std::vector<Sent>& sent) {
  Figures figures;
  const bench::Sample ones(OneHalves(file));
  figures.inStation = ones.PercentInside(55, 61);
  figures.inDecoder = ones.PercentInside(52, 64);
  const auto packets = track::decode::DecodePacketsOfFile(file);
  figures.packets = packets.size();
  for (const auto& packet : packets) {
    if (packet.ok()) continue;
    ++figures.bad;
    const std::int64_t at = packet.startBit / 1000;
    for (const Sent& one : sent) {
      if (one.start <= at && at <= one.end && one.whole) ++figures.badUnreported;
    }
  }
  return figures;
}

template <typename MakeSignal>
Figures Drive(const std::filesystem::path& file, MakeSignal make) {
  const auto bytes = SpeedPacket();
  Figures figures;
  std::vector<Sent> sent;
  sent.reserve(kPasses);
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(file));
    auto signal = make(port);
    const std::int64_t origin = SteadyNs();  // the trace counts from the first write, just after
    for (int pass = 0; pass < kPasses; ++pass) {
      signal->SendGap(30);
      const std::int64_t start = SteadyNs() - origin;
      const bool whole = signal->SendPacket(18, bytes);
      sent.push_back({start, SteadyNs() - origin, whole});
    }
    signal->WriteLines(0);
    figures.spoilt = signal->spoiltPackets();
    if constexpr (requires { signal->delayed(); })
      figures.delayedMs = static_cast<double>(signal->delayed()) / 1e6;
  }
  Figures read = Read(file, sent);
  read.spoilt = figures.spoilt;
  read.delayedMs = figures.delayedMs;
  return read;
}

// A count for 57.47 µs halves, measured now: the loop's speed follows the
// processor's clock, which is what the counted timing cannot escape.
double MeasureQ1() {
  std::vector<double> perIteration;
  for (int i = 0; i < 7; ++i) {
    constexpr std::int64_t kIterations = 200'000;
    const auto start = std::chrono::steady_clock::now();
    track::Delay(kIterations);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    perIteration.push_back(took.count() / kIterations);
  }
  return static_cast<double>(track::kOneHalf) / bench::Median(perIteration);
}

void Print(const char* name, const Figures& f) {
  const auto optional = [](long long value) {
    return value < 0 ? std::string("-") : std::to_string(value);
  };
  const std::string delayed = f.delayedMs < 0 ? "-" : std::to_string(f.delayedMs).substr(0, 6);
  std::printf("%-28s %8.2f %8.2f %8zu %8zu %8s %12zu %10s\n", name, f.inStation, f.inDecoder,
              f.packets, f.bad, optional(f.spoilt).c_str(), f.badUnreported, delayed.c_str());
}

}  // namespace

int main() {
  const auto file = std::filesystem::temp_directory_path() /
                    ("clock_signal_bench." + std::to_string(::getpid()) + ".vcd");
  std::printf(
      "Bit layer alone on the virtual port with a trace: %d passes of a gap of 30 and a speed\n"
      "packet each, without the window and without the X11 key state (nothing between passes).\n\n",
      kPasses);
  std::printf("%-28s %8s %8s %8s %8s %8s %12s %10s\n", "layer", "55-61 %", "52-64 %", "packets",
              "bad", "spoilt", "unreported", "delayed ms");
  Print("clock, planning on", Drive(file, [](track::TrackPort& port) {
          auto signal = std::make_unique<track::ClockedTrackSignal>(port);
          signal->Start({});
          return signal;
        }));
  Print("clock, planning off", Drive(file, [](track::TrackPort& port) {
          auto signal = std::make_unique<track::ClockedTrackSignal>(port);
          signal->SetPlanning(false);
          signal->Start({});
          return signal;
        }));
  const double q1 = MeasureQ1();
  const std::string counted =
      "count, q1 " + std::to_string(static_cast<long>(q1)) + " measured now";
  Print(counted.c_str(), Drive(file, [q1](track::TrackPort& port) {
          auto signal = std::make_unique<track::CountedTrackSignal>(port);
          signal->Start(track::Timing::FromQ1(q1));
          return signal;
        }));
  std::printf(
      "\n\"bad\": packets the track decoder finds bad; \"spoilt\": packets the layer itself "
      "reported;\n"
      "\"unreported\": packets bad for the decoder that the layer said went out whole.\n");
  if (!std::getenv("KEEP_TRACE")) std::filesystem::remove(file);
}
