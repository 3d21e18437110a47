// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"
#include "track/serial/uart_wire.h"

namespace app_testing {
namespace {

constexpr int kPollMilliseconds = 2;
constexpr std::size_t kReadBytes = 4096;
// Far more than a run of the window sends (17,241 baud is 1.7 kB a second):
// a runaway writer stops the reading instead of filling the memory.
constexpr std::size_t kMostBytes = 64u << 20;
constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
constexpr std::int64_t kIdleAtEnd = 20'000'000;  // ns

std::int64_t MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class Collected final : public track::decode::DecodeListener {
 public:
  void OnPacket(const track::decode::Packet& packet) override { packets.push_back(packet); }
  void OnPowerCut(const track::decode::PowerCut&) override {}
  std::vector<track::decode::Packet> packets;
};

}  // namespace

PtyLine::PtyLine() {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  device_ = ::ttyname(slave_);
  reader_ = std::thread([this] { ReadUntilStopped(); });
}

PtyLine::~PtyLine() {
  Stop();
  ::close(slave_);
  ::close(master_);
}

std::vector<PtyLine::Read> PtyLine::Stop() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  return reads_;
}

void PtyLine::ReadUntilStopped() {
  std::size_t total = 0;
  std::uint8_t buffer[kReadBytes];
  while (!stop_ && total < kMostBytes) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0 || (ready.revents & POLLIN) == 0) continue;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    const std::int64_t at = MonotonicNow();
    if (got <= 0) continue;
    reads_.push_back({at, std::vector<std::uint8_t>(buffer, buffer + got)});
    total += static_cast<std::size_t>(got);
  }
}

std::vector<track::decode::Packet> PacketsOnTheWire(const std::vector<PtyLine::Read>& reads) {
  Collected collected;
  if (reads.empty()) return collected.packets;
  const track::decode::BitRules rules;
  track::decode::PacketDecoder decoder(rules, collected);
  track::decode::HalfBitSplitter splitter(false, {&decoder});
  track::serial::UartWire wire(track::serial::RateOfBaud(track::serial::kTrackBaud),
                               reads.front().at);
  for (const auto& read : reads) {
    wire.Play(read.bytes, read.at, [&](std::int64_t time, bool high) {
      splitter.OnStep({time * kPicosecondsPerNanosecond,
                       high ? track::decode::HalfBitSplitter::kSignalLine : std::uint8_t{0}});
    });
  }
  splitter.OnEnd((wire.end() + kIdleAtEnd) * kPicosecondsPerNanosecond);
  return collected.packets;
}

}  // namespace app_testing
