// SPDX-License-Identifier: GPL-3.0-or-later
// What polling the keyboard and the mouse adds between two packets of
// operation mode, measured as the loop meets it: after some 16 ms of busy
// waiting (a gap and a packet), on an X server started for the purpose,
// with events coming in all along (another program tapping keys, as a user
// typing would). Beside it, the same poll done back to back, and what the
// first query of a pass cost when the key state asked its connection (one
// Xlib call and one ioctl to look, and the waiting events read there and
// then): the difference between after the wait and back to back is what a
// long busy wait does to everything it does not touch. One round trip to
// the server is the cost of a query that waited for an answer.
//
// The key state is the real one; the window's own X connection is not open
// here: with one open in the same process the figures came out the same.
// Needs Xvfb and xdotool.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <immintrin.h>
#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "bench/stats.h"
#include "operation/x11_key_state.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPassWait = std::chrono::microseconds(16'000);  // a gap and a packet
constexpr int kPasses = 300;
constexpr int kBackToBack = 100'000;
constexpr int kRoundTrips = 2'000;
constexpr std::array kPassKeys{
    operation::kKeyLeftButton, operation::kKeyRightButton, operation::kKeyO, operation::kKeyF1,
    operation::kKeyF2,         operation::kKeyA,           operation::kKeyR, operation::kKeyEscape};

double Micro(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

void PrintSpread(const char* what, const bench::Sample& durations) {
  std::printf("  %-44s p50 %6.2f  p90 %6.2f  p99 %6.2f  max %8.2f µs\n", what, durations.Median(),
              durations.Percentile(90), durations.Percentile(99), durations.Max());
}

// The loop's wait for the next edge: a spin on the clock with the hint.
void BusyWait(Clock::duration length) {
  const auto end = Clock::now() + length;
  while (Clock::now() < end) _mm_pause();
}

int PollOfOnePass(operation::KeyState& keys) {
  int pressed = 0;
  for (const int key : kPassKeys) pressed += keys.Query(key) ? 1 : 0;
  return pressed;
}

// A connection with the key state's raw events selected, asked the way the
// key state once asked at the first query of each pass.
class SocketLook {
 public:
  explicit SocketLook(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
    XISetMask(mask.data(), XI_RawKeyPress);
    XISetMask(mask.data(), XI_RawKeyRelease);
    XIEventMask selection{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
    XISelectEvents(display_, DefaultRootWindow(display_), &selection, 1);
    XSync(display_, False);
  }
  ~SocketLook() { XCloseDisplay(display_); }

  bool EventsWaiting() const {
    if (XEventsQueued(display_, QueuedAlready) > 0) return true;
    int bytes = 0;
    return ioctl(ConnectionNumber(display_), FIONREAD, &bytes) != 0 || bytes > 0;
  }
  // Reads the waiting events and their data, as the key state did.
  void Drain() const {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (XGetEventData(display_, &event.xcookie)) XFreeEventData(display_, &event.xcookie);
    }
  }
  // The first query of a pass as the key state once made it.
  bool AskConnection() const {
    const bool waiting = EventsWaiting();
    if (waiting) Drain();
    return waiting;
  }
  Display* display() const { return display_; }

 private:
  Display* display_;
};

// Another program tapping keys all along; every tenth tap is A, which the
// key state watches, the others X, which it does not (their raw events come
// in all the same).
class Typist {
 public:
  explicit Typist(const testing_support::XvfbServer& server)
      : thread_([this, &server] {
          while (!stop_) {
            const bool watched = taps_ % 10 == 0;
            server.Xdotool({"key", watched ? "a" : "x"});
            if (watched) ++watchedTaps_;
            ++taps_;
          }
        }) {}
  ~Typist() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int taps() const { return taps_; }
  int watchedTaps() const { return watchedTaps_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> taps_{0};
  std::atomic<int> watchedTaps_{0};
  std::thread thread_;
};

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
    SocketLook look(server.display());
    int seen = 0;
    int waiting = 0;
    int taps = 0, watchedTaps = 0;
    std::vector<double> poll, firstQuery, socketLook;
    {
      Typist typist(server);
      for (int pass = 0; pass < kPasses; ++pass) {
        BusyWait(kPassWait);
        const auto start = Clock::now();
        seen += keys->Query(kPassKeys[0]) ? 1 : 0;
        const auto afterFirst = Clock::now();
        for (std::size_t i = 1; i < kPassKeys.size(); ++i)
          seen += keys->Query(kPassKeys[i]) ? 1 : 0;
        const auto end = Clock::now();
        firstQuery.push_back(Micro(afterFirst - start));
        poll.push_back(Micro(end - start));
        look.Drain();  // off the clock: only one pass's events wait
        BusyWait(kPassWait);
        const auto lookStart = Clock::now();
        waiting += look.AskConnection() ? 1 : 0;
        socketLook.push_back(Micro(Clock::now() - lookStart));
      }
      typist.Stop();  // its last tap is counted once it is in
      taps = typist.taps();
      watchedTaps = typist.watchedTaps();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen += PollOfOnePass(*keys);
    std::printf(
        "key state on Xvfb %s; %d passes of 16 ms busy waiting, %d taps of other keys "
        "and %d of A meanwhile\n(%d presses seen by the polls; events waiting at %d of "
        "%d passes asking the connection):\n",
        server.display().c_str(), kPasses, taps - watchedTaps, watchedTaps, seen, waiting, kPasses);
    PrintSpread("poll of the eight keys, after the wait", bench::Sample(std::move(poll)));
    PrintSpread("its first query (left button)", bench::Sample(std::move(firstQuery)));
    PrintSpread("asking the connection, after the wait", bench::Sample(std::move(socketLook)));
    PrintSpread("poll of the eight keys, back to back",
                bench::TimeEach(kBackToBack, [&] { PollOfOnePass(*keys); }));
    PrintSpread("looking at the socket, back to back",
                bench::TimeEach(kBackToBack, [&] { look.EventsWaiting(); }));
    std::array<char, 32> keyBits{};
    PrintSpread("one round trip (XQueryKeymap)", bench::TimeEach(kRoundTrips, [&] {
                  XQueryKeymap(look.display(), keyBits.data());
                }));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
