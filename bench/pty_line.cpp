// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/pty_line.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "system/monotonic_clock.h"

namespace bench {
namespace {

constexpr int kPollMilliseconds = 20;
constexpr std::size_t kChunk = 4096;
constexpr std::int64_t kWaitStep = 20'000;            // ns
constexpr std::int64_t kLongestWait = 1'000'000'000;  // ns

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

}  // namespace

PtyLine::PtyLine(std::size_t room) : room_(room) {
  std::array<char, 128> name{};
  if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) Fail("openpty");
  slaveName_ = name.data();
  termios raw{};
  if (::tcgetattr(slave_, &raw) != 0) Fail("tcgetattr");
  ::cfmakeraw(&raw);
  if (::tcsetattr(slave_, TCSANOW, &raw) != 0) Fail("tcsetattr");
  bytes_.reserve(room_);
}

PtyLine::~PtyLine() {
  if (reader_.joinable()) StopReading();
  ::close(master_);
  ::close(slave_);
}

void PtyLine::StartReading() {
  stop_ = false;
  bytes_.clear();
  overflow_ = 0;
  total_ = 0;
  reader_ = std::thread([this] { ReadLoop(); });
}

std::vector<std::uint8_t> PtyLine::StopReading() {
  stop_ = true;
  reader_.join();
  return bytes_;
}

void PtyLine::ReadLoop() {
  std::array<std::uint8_t, kChunk> chunk{};
  while (!stop_.load(std::memory_order_relaxed)) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) != 1) continue;
    const ssize_t got = ::read(master_, chunk.data(), chunk.size());
    const std::int64_t at = sys::MonotonicClock{}.Now();
    if (got <= 0) continue;
    const auto count = static_cast<std::size_t>(got);
    const std::size_t kept = std::min(count, room_ - bytes_.size());
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(kept));
    overflow_ += count - kept;
    lastReadAt_.store(at, std::memory_order_release);
    total_.fetch_add(count, std::memory_order_acq_rel);
  }
}

Sample MeasurePtyDelay(int writes, std::size_t size, std::int64_t gapMicroseconds) {
  const sys::MonotonicClock clock;
  PtyLine pty(0);
  pty.StartReading();
  const std::vector<std::uint8_t> packet(size, 0x55);
  std::vector<double> delays;
  delays.reserve(static_cast<std::size_t>(writes));
  std::size_t sent = 0;
  std::int64_t next = clock.Now();
  for (int i = 0; i < writes; ++i) {
    next += gapMicroseconds * 1000;
    clock.SleepUntil(next);
    const std::int64_t wrote = clock.Now();
    if (::write(pty.slave(), packet.data(), packet.size()) != static_cast<ssize_t>(size)) {
      Fail("write to the pty");
    }
    sent += size;
    // The reader stamps its own reads: this thread only waits for them.
    const std::int64_t giveUp = wrote + kLongestWait;
    while (pty.total() < sent) {
      if (clock.Now() > giveUp) {
        std::fprintf(stderr, "serial_bench: the pty's master read nothing for a second\n");
        std::exit(1);
      }
      clock.SleepUntil(clock.Now() + kWaitStep);
    }
    delays.push_back(static_cast<double>(pty.lastReadAt() - wrote) / 1000);
  }
  pty.StopReading();
  return Sample(std::move(delays));
}

}  // namespace bench
