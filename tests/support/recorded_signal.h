// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/journal.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

namespace testing_support {

// What an operation sent, packet by packet.
struct SignalEvent {
  enum class Kind { kStart, kPacket, kGap, kWrite };
  Kind kind = Kind::kPacket;
  int count = 0;  // preamble one-bits, zero-bits of a gap, or repeated writes
  std::vector<dcc::BitCells> bytes;
  std::uint8_t value = 0;  // of a write
  double q1 = 0;           // of a start
  bool spoilt = false;     // a packet the signal reported spoilt
  bool listened = false;   // a gap during which the acknowledgement line was read

  bool operator==(const SignalEvent&) const = default;
};

// "00000011": cells as a test writes them.
dcc::BitCells Cells(const std::string& bits);
std::string CellText(const dcc::BitCells& cells);

SignalEvent Packet(int preamble, std::vector<dcc::BitCells> bytes);
SignalEvent Gap(int zeroBits);
SignalEvent ListenedGap(int zeroBits);
SignalEvent Write(std::uint8_t value, int times = 1);

// A Signal that records instead of sending. Writes of the same value in a
// row become one event with their count, so a power cut of a million writes
// is one entry. `onEvent`, when set, runs after each event is recorded: a
// test uses it to act at a given moment (press a key after packet 40).
// `spoils`, when set, is asked with the number of each packet (from 1, in
// the order sent) whether that packet is to be reported spoilt, as the
// machine may spoil it on the real track.
//
// It keeps a model time too, each bit taking its nominal length (a one-bit
// 116 µs, a zero-bit 348 µs), and, while it is heard, reads the
// acknowledgement line `ackLine` at that time as the clock-timed signal
// does: at the start of each zero half, and in a run of ones at the start
// of a one half once the last reading is 300 µs old.
class RecordedSignal final : public track::Signal, public track::AckListening {
 public:
  explicit RecordedSignal(Journal* journal = nullptr) : journal_(journal) {}

  void Start(const track::Timing& timing) override;
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override;
  void SendGap(int zeroBits) override;
  void WriteLines(std::uint8_t value) override;
  bool NeedsDelayCount() const override { return needsDelayCount; }
  std::int64_t spoiltPackets() const override { return spoilt_; }
  void ReadLineWhileSending(track::LineReader*) override {}
  void StartHearing(std::vector<track::AckSample>& heard) override { heard_ = &heard; }
  void StopHearing() override { heard_ = nullptr; }
  std::int64_t Now() override { return now_; }

  // The model time in nanoseconds: the end of what has gone out.
  std::int64_t now() const { return now_; }
  std::function<bool(std::int64_t time)> ackLine = [](std::int64_t) { return false; };

  static constexpr std::int64_t kOneBit = 116'000;
  static constexpr std::int64_t kZeroBit = 348'000;
  static constexpr std::int64_t kReadEveryInOnes = 300'000;

  const std::vector<SignalEvent>& events() const { return events_; }
  // Packets only, in order.
  std::vector<SignalEvent> packets() const;
  // The line value the track would hold now: 3 after any bit, else the last write.
  std::uint8_t level() const { return level_; }

  // Wait, by `by` ns, before the next packet: as a planner that holds it
  // back, or a machine that stalls.
  void Delay(std::int64_t by) { now_ += by; }

  std::function<void(const SignalEvent&)> onEvent;
  std::function<bool(long packet)> spoils;
  // false: stands for a layer timed by the clock, which needs no freq.txt.
  bool needsDelayCount = true;

 private:
  void Add(SignalEvent event);
  void Bit(bool one);

  std::vector<track::AckSample>* heard_ = nullptr;
  std::int64_t lastReading_ = -kReadEveryInOnes;

  Journal* journal_;
  std::size_t journalIndex_ = 0;  // the journal entry of the last event
  std::vector<SignalEvent> events_;
  std::uint8_t level_ = 0;
  long packetsSent_ = 0;
  std::int64_t spoilt_ = 0;  // since Start
  std::int64_t now_ = 0;
};

std::string Describe(const SignalEvent& event);

}  // namespace testing_support
