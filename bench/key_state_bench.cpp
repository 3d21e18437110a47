// What polling the keyboard and the mouse adds between two packets of
// operation mode: the eight queries of one pass with nothing pressed, on an
// X server started for the purpose, beside one round trip to that server,
// which is what a query asking the server would cost. The target is a few
// microseconds for the whole poll.
//
// Needs Xvfb (and xdotool for the run with a key tapped now and then).

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "operation/x11_key_state.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPolls = 200'000;
constexpr int kRoundTrips = 2'000;
constexpr int kTaps = 100;
constexpr std::array kPassKeys{operation::kKeyLeftButton, operation::kKeyRightButton,
                               operation::kKeyO,          operation::kKeyF1,
                               operation::kKeyF2,         operation::kKeyA,
                               operation::kKeyR,          operation::kKeyEscape};

double Percentile(const std::vector<double>& sorted, double p) {
  const auto index = static_cast<std::size_t>(p / 100 * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

template <typename Body>
std::vector<double> Durations(int count, Body body) {
  std::vector<double> durations;
  durations.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    body();
    durations.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(durations.begin(), durations.end());
  return durations;
}

void PrintSpread(const char* what, const std::vector<double>& sorted) {
  std::printf("  %-34s p50 %7.2f  p99 %7.2f  p99.9 %7.2f  max %8.2f µs\n", what,
              Percentile(sorted, 50), Percentile(sorted, 99), Percentile(sorted, 99.9),
              sorted.back());
}

int PollOfOnePass(operation::KeyState& keys) {
  int pressed = 0;
  for (const int key : kPassKeys) pressed += keys.Query(key) ? 1 : 0;
  return pressed;
}

}  // namespace

int main() {
  const auto missing = testing_support::XvfbServer::Missing();
  if (!missing.empty()) {
    std::fprintf(stderr, "%s not found: install the xvfb and xdotool packages\n", missing.c_str());
    return 1;
  }
  try {
    testing_support::XvfbServer server;
    auto keys = operation::OpenKeyState(server.display());
    int pressed = 0;
    std::printf("key state on Xvfb %s, %d polls of the eight keys of a pass:\n",
                server.display().c_str(), kPolls);
    PrintSpread("poll, nothing pressed", Durations(kPolls, [&] { pressed += PollOfOnePass(*keys); }));

    // Each tap is a press and a release waiting on the connection; the
    // pause lets the server send them before the poll is timed. The figure
    // is an upper bound: xdotool has just run, so the caches are cold. It
    // is paid only in a pass where a key or button changed.
    std::vector<double> afterTaps;
    for (int tap = 0; tap < kTaps; ++tap) {
      server.Xdotool({"key", "a"});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto durations = Durations(1, [&] { pressed += PollOfOnePass(*keys); });
      afterTaps.push_back(durations.front());
    }
    std::sort(afterTaps.begin(), afterTaps.end());
    PrintSpread("poll just after a tap of A", afterTaps);

    Display* display = XOpenDisplay(server.display().c_str());
    std::array<char, 32> keyBits{};
    PrintSpread("one round trip (XQueryKeymap)",
                Durations(kRoundTrips, [&] { XQueryKeymap(display, keyBits.data()); }));
    XCloseDisplay(display);
    std::printf("(%d of %d taps seen)\n", pressed, kTaps);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
