// SPDX-License-Identifier: GPL-3.0-or-later
// How long a throttle waits on quendra-station: the time from a <t …> sent
// by a client on the loopback to the first packet on the wire that carries
// the new speed, with 1, 4 and 16 cabs driven. The station's own engine
// and server run here on the virtual port with a trace; the times of the
// packets are read back from the trace, whose time 0 is its first write,
// which this program makes itself between two readings of the clock.
//
// Each cab is driven at 128 steps; each change goes to one cab in turn at
// a moment chosen at random in the refresh, so the figures show both the
// engine's own delay and where the refresh stood.

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/stats.h"
#include "server/client_queues.h"
#include "server/engine.h"
#include "server/engine_input.h"
#include "server/server.h"
#include "store/data_files.h"
#include "system/monotonic_clock.h"
#include "tests/support/line_client.h"
#include "track/decode/decode.h"
#include "track/station.h"

namespace {

using testing_support::LineClient;
constexpr int kChangesPerRun = 40;
constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
constexpr int kFirstCab = 3;

struct Change {
  int cab;
  int speed;
  std::int64_t sent;  // ns on the monotonic clock
};

// The 128-step speed packet of `cab` (short) at `speed` forward.
bool Carries(const track::decode::Packet& packet, const Change& change) {
  const auto bytes = packet.bytes();
  return packet.ok() && bytes.size() == 4 && bytes[0] == change.cab && bytes[1] == 0x3F &&
         bytes[2] == (0x80 | (change.speed + 1));
}

std::string Throttle(int cab, int speed) {
  return "<t " + std::to_string(cab) + " " + std::to_string(speed) + " 1>";
}

// <l cab slot speedByte functMap>, the speed byte 129 + speed forward.
bool IsReply(const std::string& line, int cab, int speed) {
  int cabRead = 0;
  int slot = 0;
  int speedByte = 0;
  return std::sscanf(line.c_str(), "<l %d %d %d", &cabRead, &slot, &speedByte) == 3 &&
         cabRead == cab && speedByte == 129 + speed;
}

bool WaitForReply(LineClient& client, int cab, int speed) {
  for (int lines = 0; lines < 100; ++lines) {
    const auto line = client.ReadLine();
    if (!line) return false;
    if (IsReply(*line, cab, speed)) return true;
  }
  return false;
}

// Drives `cabs` cabs, changes their speeds one at a time, and returns the
// changes with the trace's time 0 on the monotonic clock.
std::vector<Change> Drive(int cabs, const std::filesystem::path& trace, std::int64_t& origin) {
  track::TrackOptions options;
  options.port.kind = track::PortChoice::Kind::kVirtual;
  options.trace = trace;
  // The trace goes into this program's own temporary folder; it still
  // passes the check every trace of the program passes.
  track::Station station(options, {}, store::RefuseTraceOverDataFile);
  const std::int64_t before = sys::MonotonicClock{}.Now();
  station.port().WriteLines(0);
  origin = (before + sys::MonotonicClock{}.Now()) / 2;

  server::ClientQueues queues;
  server::Server listening({"127.0.0.1", 0}, queues);
  const int stop = ::eventfd(0, EFD_CLOEXEC);
  std::vector<Change> changes;
  {
    server::Engine engine({station.signal(), station.listening(), station.answerLimits()}, queues);
    server::EngineInput input(engine);
    std::thread serving([&] { listening.Run(input, stop); });
    LineClient client(listening.port());
    client.Send("<1>");
    client.WaitFor("<p1>");
    for (int cab = kFirstCab; cab < kFirstCab + cabs; ++cab) {
      client.Send(Throttle(cab, 10));
      WaitForReply(client, cab, 10);
    }
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> pause(150, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < kChangesPerRun; ++i) {
      const int cab = kFirstCab + i % cabs;
      const int speed = 20 + i % 100;
      changes.push_back({cab, speed, sys::MonotonicClock{}.Now()});
      client.Send(Throttle(cab, speed));
      if (!WaitForReply(client, cab, speed)) std::fprintf(stderr, "no reply to change %d\n", i);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    // A whole refresh of 16 cabs after the last change, for a change whose
    // first packet a busy machine spoilt.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::uint64_t one = 1;
    if (::write(stop, &one, sizeof one) < 0) std::perror("eventfd");
    serving.join();
  }
  ::close(stop);
  station.port().Release();
  return changes;
}

void Report(int cabs, const std::vector<Change>& changes, std::int64_t origin,
            const std::filesystem::path& trace) {
  const auto packets = track::decode::DecodePacketsOfFile(trace);
  std::vector<double> toStart;
  std::vector<double> toEnd;
  int missed = 0;
  for (const Change& change : changes) {
    const std::int64_t sent = (change.sent - origin) * kPicosecondsPerNanosecond;
    bool found = false;
    for (const auto& packet : packets) {
      if (packet.start < sent || !Carries(packet, change)) continue;
      toStart.push_back(static_cast<double>(packet.start - sent) / 1e9);
      toEnd.push_back(static_cast<double>(packet.end - sent) / 1e9);
      found = true;
      break;
    }
    if (!found) ++missed;
  }
  const bench::Sample start(toStart);
  const bench::Sample end(toEnd);
  std::printf(
      "%2d cab(s): %zu changes, to the packet's first preamble bit: median %.2f ms, p90 %.2f ms, "
      "max %.2f ms; to its end: median %.2f ms, max %.2f ms; not found %d\n",
      cabs, start.size(), start.Median(), start.Percentile(90), start.Max(), end.Median(),
      end.Max(), missed);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("station_latency_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::printf(
      "<t …> sent on the loopback to its first packet on the wire, virtual port, %d "
      "changes a run, each 150-400 ms after the last\n",
      kChangesPerRun);
  for (const int cabs : {1, 4, 16}) {
    const auto trace = folder / ("cabs" + std::to_string(cabs) + ".vcd");
    std::int64_t origin = 0;
    const auto changes = Drive(cabs, trace, origin);
    Report(cabs, changes, origin, trace);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
