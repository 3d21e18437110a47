// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/replay/replay.h"

#include <array>
#include <memory>
#include <vector>

#include "check/replay/replay_clock.h"
#include "dcc/preambles.h"
#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"
#include "track/signal/clocked_track_signal.h"

namespace replay {

namespace decode = track::decode;
using track::BasicClockedTrackSignal;
using track::kIdleStatus;
using track::kPowerOff;
using track::Port;
using track::RealtimeBreaks;
using track::Signal;
using track::StallProfile;
using track::TrackPort;

namespace {

constexpr std::int64_t kPicosecondsPerNanosecond = 1'000;

// A port without hardware whose writes take replayed time and are kept
// with the time the lines changed.
class ReplayPort final : public Port {
 public:
  ReplayPort(ReplayTime& time, std::vector<decode::LevelStep>& steps)
      : time_(time), steps_(steps) {}

  void Open() override {}
  void Write(std::uint8_t value) override {
    time_.Advance(ReplayTime::kWriteCost);
    steps_.push_back({time_.now() * kPicosecondsPerNanosecond, value});
  }
  void WriteFromTrap(std::uint8_t value) noexcept override { Write(value); }
  std::uint8_t ReadStatus() override { return kIdleStatus; }
  void Close() override {}
  std::string Name() const override { return "le port rejoué"; }

 private:
  ReplayTime& time_;
  std::vector<decode::LevelStep>& steps_;
};

// Good by a decoder's rules after as many ones as the signal holds its own
// packets to: a decoder takes a shorter preamble, but the planning is
// judged by what it aims at.
struct GoodPackets final : decode::DecodeListener {
  int good = 0;
  void OnPacket(const decode::Packet& packet) override {
    good += packet.ok() && !decode::ShortForAStation(packet) ? 1 : 0;
  }
  void OnPowerCut(const decode::PowerCut&) override {}
};

// A speed packet to locomotive 3, and a write of 5 into CV 1.
constexpr std::array<dcc::BitCells, 3> kSpeedBytes{
    {{0, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 1, 1}}};
constexpr std::array<dcc::BitCells, 4> kWriteBytes{{{0, 1, 1, 1, 1, 1, 0, 0},
                                                    {0, 0, 0, 0, 0, 0, 0, 0},
                                                    {0, 0, 0, 0, 0, 1, 0, 1},
                                                    {0, 1, 1, 1, 1, 0, 0, 1}}};
constexpr std::array<dcc::BitCells, 3> kFunctionBytes{
    {{0, 0, 0, 0, 0, 0, 1, 1}, {1, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 1}}};
constexpr int kBurstPackets = 100;

int Received(const std::vector<decode::LevelStep>& steps) {
  const decode::BitRules rules;
  GoodPackets received;
  decode::PacketDecoder packets(rules, received);
  decode::HalfBitSplitter splitter(true, {&packets});
  for (const auto& step : steps) splitter.OnStep(step);
  splitter.OnEnd(steps.empty() ? 0 : steps.back().time);
  return received.good;
}

}  // namespace

ReplayedLine ReplayWith(const StallProfile& profile, bool planning,
                        const std::function<void(Signal&, const ReplayTime&)>& send,
                        RealtimeBreaks breaks) {
  ReplayTime time(profile.stalls, profile.duration);
  std::vector<decode::LevelStep> steps;
  steps.reserve(1 << 20);
  TrackPort port(std::make_unique<ReplayPort>(time, steps));
  BasicClockedTrackSignal<ReplayClock> signal(port, ReplayClock{&time});
  signal.SetPlanning(planning);
  signal.SetBreaks(breaks);
  signal.Start({});
  ReplayedLine line;
  const std::int64_t start = time.now();
  send(signal, time);
  // The last packet is read whole: the bit after it is under way.
  signal.SendGap(1);
  signal.WriteLines(kPowerOff);
  line.length = time.now() - start;
  line.received = Received(steps);
  line.reportedSpoilt = static_cast<int>(signal.spoiltPackets());
  line.delayed = signal.delayed();
  return line;
}

ReplayOutcome Replay(const StallProfile& profile, std::int64_t length, ReplayedPackets packets,
                     bool planning, RealtimeBreaks breaks) {
  ReplayOutcome outcome;
  const auto send = [&](Signal& signal, const ReplayTime& time) {
    const std::int64_t start = time.now();
    while (time.now() - start < length) {
      switch (packets) {
        case ReplayedPackets::kOperation:
          signal.SendGap(30);
          signal.SendPacket(dcc::kPreambleBits, kSpeedBytes);
          ++outcome.sent;
          break;
        case ReplayedPackets::kWrite:
          signal.SendPacket(dcc::kWritePreambleBits, kWriteBytes);
          signal.SendGap(50);
          ++outcome.sent;
          break;
        case ReplayedPackets::kBursts:
          signal.SendGap(30);
          for (int packet = 0; packet < kBurstPackets; ++packet)
            signal.SendPacket(dcc::kPreambleBits, kFunctionBytes);
          outcome.sent += kBurstPackets;
          break;
      }
    }
  };
  outcome.line = ReplayWith(profile, planning, send, breaks);
  return outcome;
}

}  // namespace replay
