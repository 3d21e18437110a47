// SPDX-License-Identifier: GPL-3.0-or-later
// Whether quendra-station keeps its memory under a full house: the program
// itself on the virtual port, 16 clients on the loopback each sending 10
// commands a second for ten minutes (--seconds N to try it shorter) and
// reading every reply. Each client drives a cab of its own (speeds, both
// directions, F0 to F28, the older function bytes), asks for it, stops
// it, and asks the status and the cab count, as throttles do. The station's
// resident memory (VmRSS of /proc/PID/status) is printed once the clients
// are all at work, once a minute and at the end, with its open files: a run
// of any length should hold what it held after its first minute.

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/line_client.h"
#include "tests/support/station_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr int kClients = 16;
constexpr auto kCommandEvery = 100ms;  // 10 a second
constexpr auto kWarmUp = 10s;

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

long OpenFiles(pid_t pid) {
  long count = 0;
  std::error_code unknown;
  for (auto it =
           std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", unknown);
       it != std::filesystem::directory_iterator(); it.increment(unknown))
    ++count;
  return count;
}

// The n-th command of the client driving `cab`.
std::string Command(int cab, long n) {
  const std::string c = std::to_string(cab);
  switch (n % 8) {
    case 0:
      return "<t " + c + " " + std::to_string((n * 7) % 127) + " " + std::to_string(n / 8 % 2) +
             ">";
    case 1: return "<F " + c + " " + std::to_string(n % 29) + " 1>";
    case 2: return "<F " + c + " " + std::to_string((n + 13) % 29) + " 0>";
    case 3: return "<s>";
    case 4: return "<t " + c + ">";
    case 5: return "<f " + c + " " + std::to_string(128 + n % 32) + ">";
    case 6: return "<#>";
    default: return "<t 1 " + c + " " + std::to_string(n % 100) + " 1>";
  }
}

struct Totals {
  std::atomic<long> sent{0};
  std::atomic<long> received{0};
  std::atomic<int> closed{0};
};

void DriveCab(std::uint16_t port, int cab, Clock::time_point end, Totals& totals) {
  testing_support::LineClient client(port);
  auto next = Clock::now();
  for (long n = 0; Clock::now() < end; ++n) {
    client.Send(Command(cab, n));
    ++totals.sent;
    next += kCommandEvery;
    while (Clock::now() < next) {
      totals.received += client.DrainLines();
      std::this_thread::sleep_for(5ms);
    }
    if (client.closed()) {
      ++totals.closed;
      return;
    }
  }
  totals.received += client.DrainLines();
}

int Usage() {
  std::fprintf(stderr, "usage: station_memory_bench [--seconds N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--seconds" && i + 1 < argc) {
      seconds = std::strtol(argv[++i], nullptr, 10);
      if (seconds < 1) return Usage();
    } else {
      return Usage();
    }
  }
  const auto folder = std::filesystem::temp_directory_path() /
                      ("station_memory_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  testing_support::StationProcess station(folder, QUENDRA_STATION_PROGRAM,
                                          {"--virtual", "--ack", "ack"});
  std::printf("quendra-station --virtual --ack ack for %ld s, %d clients at 10 commands a second\n",
              seconds, kClients);
  std::printf("  before the clients  VmRSS %6ld kB  files %ld\n", ResidentKilobytes(station.pid()),
              OpenFiles(station.pid()));
  std::fflush(stdout);
  {
    testing_support::LineClient power(station.port());
    power.Send("<1>");
    power.WaitFor("<p1>");
  }
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  Totals totals;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back(DriveCab, station.port(), 3 + i, end, std::ref(totals));
  std::this_thread::sleep_for(std::min<Clock::duration>(kWarmUp, end - start));
  const long warm = ResidentKilobytes(station.pid());
  std::printf(
      "  at work (%2lld s)     VmRSS %6ld kB  files %ld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kWarmUp).count()),
      warm, OpenFiles(station.pid()));
  std::fflush(stdout);
  for (long minute = 1; start + std::chrono::minutes(minute) < end; ++minute) {
    std::this_thread::sleep_until(start + std::chrono::minutes(minute));
    std::printf("  minute %2ld           VmRSS %6ld kB  files %ld  commands %ld\n", minute,
                ResidentKilobytes(station.pid()), OpenFiles(station.pid()), totals.sent.load());
    std::fflush(stdout);
  }
  std::this_thread::sleep_until(end);
  const long last = ResidentKilobytes(station.pid());
  for (auto& client : clients) client.join();
  std::printf("  end                 VmRSS %6ld kB  files %ld\n", last, OpenFiles(station.pid()));
  const int status = station.Stop(SIGTERM);
  std::printf(
      "VmRSS at work %ld kB, at the end %ld kB (%+ld kB); %ld commands sent, %ld lines "
      "received, %d clients dropped; the station ended with status %d\n",
      warm, last, last - warm, totals.sent.load(), totals.received.load(), totals.closed.load(),
      status);
  std::filesystem::remove_all(folder);
  return status == 0 ? 0 : 1;
}
