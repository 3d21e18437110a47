// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/sent_packets.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "track/decode/half_bits.h"
#include "track/decode/vcd_reader.h"

namespace testing_support {
namespace {

using track::decode::HalfBit;
using track::decode::Picoseconds;

// The halves and power changes of a trace, in order.
struct LineEvent {
  enum class Kind { kHalf, kPowerOff, kPowerOn } kind;
  HalfBit half;
};

class Collector final : public track::decode::LineListener {
 public:
  std::vector<LineEvent> events;
  void OnHalfBit(const HalfBit& half) override { events.push_back({LineEvent::Kind::kHalf, half}); }
  void OnPowerOff(Picoseconds) override { events.push_back({LineEvent::Kind::kPowerOff, {}}); }
  void OnPowerOn(Picoseconds) override { events.push_back({LineEvent::Kind::kPowerOn, {}}); }
  void OnEnd(Picoseconds) override {}
};

Picoseconds Midpoint(const std::vector<LineEvent>& events) {
  std::vector<Picoseconds> lengths;
  for (const auto& event : events) {
    if (event.kind == LineEvent::Kind::kHalf) lengths.push_back(event.half.length);
  }
  if (lengths.empty()) return 0;
  // The shortest halves are the one-bits' own. A zero half is three times
  // as long, but never less than 1.65 times even where the clock-timed
  // signal takes back a lateness in it (95 µs against 57.5): the line
  // between them is drawn at 1.4 times.
  const auto shortest = lengths.begin() + static_cast<long>(lengths.size() / 100);
  std::nth_element(lengths.begin(), shortest, lengths.end());
  return *shortest * 7 / 5;
}

// Bits into packets: at least ten ones, then bytes each behind a zero-bit,
// then a one-bit.
class PacketReader {
 public:
  explicit PacketReader(std::vector<SentPacket>& out) : out_(out) {}

  void Bit(bool one) {
    switch (state_) {
      case State::kPreamble:
        if (one) {
          ++ones_;
        } else if (ones_ >= 10) {
          packet_.preamble = ones_;
          packet_.zerosBefore = zeros_;
          state_ = State::kByte;
        } else {
          zeros_ = ones_ > 0 ? 1 : zeros_ + 1;
          ones_ = 0;
        }
        return;
      case State::kByte:
        byte_ = static_cast<std::uint8_t>(byte_ << 1 | (one ? 1 : 0));
        if (++bits_ == 8) {
          packet_.bytes.push_back(byte_);
          bits_ = 0;
          state_ = State::kAfterByte;
        }
        return;
      case State::kAfterByte:
        if (one) return Finish();
        state_ = State::kByte;
        return;
    }
  }

  void PowerCut() {
    Reset();
    zeros_ = 0;
    afterCut_ = true;
  }

 private:
  enum class State { kPreamble, kByte, kAfterByte };

  void Finish() {
    packet_.afterPowerCut = afterCut_;
    afterCut_ = false;
    out_.push_back(packet_);
    Reset();
    zeros_ = 0;
  }
  void Reset() {
    packet_ = {};
    state_ = State::kPreamble;
    ones_ = bits_ = 0;
    byte_ = 0;
  }

  std::vector<SentPacket>& out_;
  SentPacket packet_;
  State state_ = State::kPreamble;
  int ones_ = 0, zeros_ = 0, bits_ = 0;
  std::uint8_t byte_ = 0;
  bool afterCut_ = false;
};

}  // namespace

bool SentPacket::ErrorByteRight() const {
  if (bytes.size() < 2) return false;
  std::uint8_t check = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) check ^= bytes[i];
  return check == bytes.back();
}

std::string SentPacket::Text() const {
  std::string text;
  for (const auto byte : bytes) {
    if (!text.empty()) text += ' ';
    for (int bit = 7; bit >= 0; --bit) text += (byte >> bit & 1) ? '1' : '0';
  }
  return text;
}

SentTrack ReadSentTrack(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  if (!in) throw std::runtime_error("cannot open " + trace.string());
  track::decode::VcdReader reader(in);
  if (!reader.Follow("D0", 0) || !reader.Follow("D1", 1)) throw std::runtime_error("no D0 and D1");
  Collector collector;
  track::decode::HalfBitSplitter splitter(true, {&collector});
  track::decode::LevelStep step;
  SentTrack track;
  std::uint8_t levels = 0;
  while (reader.Next(step)) {
    splitter.OnStep(step);
    levels = step.levels;
  }
  track.lastLevels = {levels & 1 ? '1' : '0', levels & 2 ? '1' : '0'};

  const Picoseconds midpoint = Midpoint(collector.events);
  PacketReader packets(track.packets);
  constexpr Picoseconds kNoHalf = -1;
  Picoseconds lowHalf = kNoHalf;  // the first half of the bit under way
  for (const auto& event : collector.events) {
    if (event.kind == LineEvent::Kind::kHalf && !event.half.high) {
      if (lowHalf != kNoHalf) packets.Bit(lowHalf < midpoint);
      lowHalf = event.half.length;
    } else if (event.kind == LineEvent::Kind::kHalf && lowHalf != kNoHalf) {
      packets.Bit(std::min(lowHalf, event.half.length) < midpoint);
      lowHalf = kNoHalf;
    } else if (event.kind == LineEvent::Kind::kPowerOff) {
      // The cut ends the bit under way: its second half never comes.
      if (lowHalf != kNoHalf) packets.Bit(lowHalf < midpoint);
      lowHalf = kNoHalf;
      ++track.powerCuts;
      packets.PowerCut();
    }
  }
  return track;
}

std::vector<PacketRun> RunsOf(const std::vector<SentPacket>& packets, int* damaged) {
  std::vector<PacketRun> runs;
  *damaged = 0;
  for (const auto& packet : packets) {
    if (!packet.ErrorByteRight()) {
      ++*damaged;
      continue;
    }
    const std::string text = packet.Text();
    if (runs.empty() || runs.back().text != text) runs.push_back({text, 0});
    ++runs.back().count;
  }
  return runs;
}

}  // namespace testing_support
