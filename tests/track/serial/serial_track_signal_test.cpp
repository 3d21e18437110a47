// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_track_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/track/serial/decoded_wire.h"
#include "tests/track/serial/model_serial_device.h"
#include "tests/track/signal/model_clock.h"
#include "track/ack/acknowledgement.h"
#include "track/decode/decode.h"

namespace {

using testing_support::BytesOf;
using testing_support::DecodedWire;
using testing_support::ModelClock;
using testing_support::ModelSerialDevice;
using testing_support::ModelSerialPort;
using testing_support::ModelTime;
using testing_support::PacketOf;
using track::kMillisecond;
using track::serial::HalfBitEncoder;
using SerialSignal = track::serial::BasicSerialTrackSignal<ModelClock>;

constexpr int kOperationPreamble = 14;

// A serial line on model time: the device, the port over it, the signal.
struct SerialLine {
  explicit SerialLine(std::unique_ptr<track::Trace> trace = nullptr)
      : serialPort(new ModelSerialPort(device, time)),
        port(std::unique_ptr<track::Port>(serialPort), std::move(trace)),
        signal(
            port, device, [this] { return device.rate; }, ModelClock{&time}) {
    signal.Start({});
  }

  ModelTime time;
  ModelSerialDevice device{time};
  ModelSerialPort* serialPort;
  track::TrackPort port;
  SerialSignal signal;
};

// Speed packets to locomotive 3, each with one zero-bit after it, as an
// operation drives the track.
std::vector<std::vector<dcc::BitCells>> Drive(SerialSignal& signal, int count) {
  std::vector<std::vector<dcc::BitCells>> sent;
  for (int i = 0; i < count; ++i) {
    sent.push_back(PacketOf({3, static_cast<std::uint8_t>(0x60 | (i % 32))}));
    signal.SendPacket(kOperationPreamble, sent.back());
    signal.SendGap(1);
  }
  return sent;
}

void ExpectTaken(const std::vector<track::decode::Packet>& decoded,
                 const std::vector<std::vector<dcc::BitCells>>& sent) {
  ASSERT_EQ(decoded.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_TRUE(decoded[i].ok()) << i << ": " << track::decode::DescribeFault(decoded[i].fault);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded[i].bytes().begin(), decoded[i].bytes().end()),
              BytesOf(sent[i]))
        << i;
  }
}

void KeepTake(HalfBitEncoder& encoder, std::vector<std::vector<std::uint8_t>>& takes,
              bool finish = false) {
  const auto bytes = finish ? encoder.Finish() : encoder.TakeBytes();
  if (!bytes.empty()) takes.emplace_back(bytes.begin(), bytes.end());
}

TEST(SerialTrackSignal, WritesWhatTheEncoderTakesOneWriteAPacketOrGap) {
  SerialLine line;
  const auto sent = Drive(line.signal, 50);
  line.signal.WriteLines(track::kPowerOff);

  // The same bits through an encoder of the test's own, taken after every
  // call, as the signal must write them.
  HalfBitEncoder reference;
  std::vector<std::vector<std::uint8_t>> takes;
  for (const auto& packet : sent) {
    reference.AddPacket(kOperationPreamble, packet);
    KeepTake(reference, takes);
    reference.AddZeroBits(1);
    KeepTake(reference, takes);
  }
  KeepTake(reference, takes, true);

  std::vector<std::vector<std::uint8_t>> written;
  for (const auto& write : line.device.writes) written.push_back(write.bytes);
  EXPECT_EQ(written, takes);
}

TEST(SerialTrackSignal, KeepsTwentyToThirtyMillisecondsQueuedAndEveryPacketIsTaken) {
  SerialLine line;
  const auto sent = Drive(line.signal, 2000);
  line.signal.WriteLines(track::kPowerOff);

  track::serial::UartWire wire(line.device.rate);
  bool filled = false;  // the writes that fill the queue at the start wait for nothing
  for (std::size_t i = 0; i < line.device.writes.size(); ++i) {
    const auto& write = line.device.writes[i];
    const std::int64_t before = wire.end() - write.at;
    wire.Play(write.bytes, write.at, [](std::int64_t, bool) {});
    const std::int64_t after = wire.end() - write.at;
    const bool filling = !filled;
    filled = filled || after >= 20 * kMillisecond;
    // The last write holds the bits of the cut, written at once.
    if (filling || i + 1 == line.device.writes.size()) continue;
    EXPECT_GE(before, 20 * kMillisecond - 1000) << "write " << i;
    EXPECT_LE(before, 20 * kMillisecond) << "write " << i;
    EXPECT_LE(after, 30 * kMillisecond) << "write " << i;
  }
  EXPECT_EQ(line.signal.underruns(), 0);
  EXPECT_LT(line.signal.longestLate(), 1000);
  ExpectTaken(DecodedWire(line.device.changes, line.serialPort->power), sent);
}

TEST(SerialTrackSignal, ALateWriterCountsAnUnderrunThatOnlyStretchesAZeroHalf) {
  SerialLine line;
  Drive(line.signal, 20);
  // The machine takes the writer away for 25 ms: 20 ms of queue, then the
  // line idles.
  line.time.Interrupt(line.time.now(), 25 * kMillisecond);
  auto sent = Drive(line.signal, 20);
  line.signal.WriteLines(track::kPowerOff);

  EXPECT_EQ(line.signal.underruns(), 1);
  EXPECT_GE(line.signal.longestLate(), 20 * kMillisecond);
  const auto decoded = DecodedWire(line.device.changes, line.serialPort->power);
  ASSERT_EQ(decoded.size(), 40u);
  for (const auto& packet : decoded) {
    EXPECT_TRUE(packet.ok()) << track::decode::DescribeFault(packet.fault);
  }
  // The idle line went on where a write ended: after a zero-bit's high half.
  bool idled = false;
  for (std::size_t i = 1; i < line.device.changes.size(); ++i) {
    const auto& change = line.device.changes[i];
    if (change.time - line.device.changes[i - 1].time < 2 * kMillisecond) continue;
    idled = true;
    EXPECT_FALSE(change.high) << "the line idles high and resumes with a fall";
  }
  EXPECT_TRUE(idled);
}

// A machine that stalls the writer once may stall it again: the second
// stall, as long as the first, finds a longer queue and leaves the line fed,
// and the queue never grows past what keeps a key within 100 ms of the rails.
TEST(SerialTrackSignal, AfterALateWakeTheSameStallAgainRunsNothingDry) {
  SerialLine line;
  Drive(line.signal, 20);
  line.time.Interrupt(line.time.now(), 25 * kMillisecond);
  Drive(line.signal, 20);
  ASSERT_EQ(line.signal.underruns(), 1);
  EXPECT_GE(line.signal.queuedAtLeast(), 45 * kMillisecond);
  EXPECT_LE(line.signal.queuedAtLeast(), track::serial::kMostQueuedAtLeast);

  line.time.Interrupt(line.time.now(), 25 * kMillisecond);
  Drive(line.signal, 20);
  line.time.Interrupt(line.time.now(), 200 * kMillisecond);
  Drive(line.signal, 20);
  EXPECT_EQ(line.signal.underruns(), 2) << "only the stall longer than any queue";
  EXPECT_EQ(line.signal.queuedAtLeast(), track::serial::kMostQueuedAtLeast);

  track::serial::UartWire wire(line.device.rate);
  std::int64_t longestQueued = 0;
  for (const auto& write : line.device.writes) {
    longestQueued = std::max(longestQueued, std::max(wire.end(), write.at) - write.at);
    wire.Play(write.bytes, write.at, [](std::int64_t, bool) {});
  }
  EXPECT_LE(longestQueued, track::serial::kMostQueuedAtLeast) << "before each write";
}

TEST(SerialTrackSignal, PowersOnAfterTheFirstWriteAndOffOnlyOnceTheLastByteHasLeft) {
  SerialLine line;
  Drive(line.signal, 10);
  line.signal.SendGap(30);
  line.signal.WriteLines(track::kPowerOff);

  const auto& power = line.serialPort->power;
  ASSERT_EQ(power.size(), 2u);
  EXPECT_TRUE(power[0].second);
  EXPECT_GE(power[0].first, line.device.writes.front().at);
  EXPECT_LT(power[0].first, line.device.writes.front().at + 10'000);
  EXPECT_FALSE(power[1].second);
  EXPECT_GE(power[1].first, line.device.wireEnd());
  EXPECT_EQ(line.port.last(), track::kPowerOff);
  // The writer slept to the end it computed, and only then asked the
  // device to drain.
  ASSERT_EQ(line.device.drains.size(), 1u);
  EXPECT_GE(line.device.drains[0], line.device.wireEnd());
  EXPECT_LE(line.device.drains[0], power[1].first);
}

// The check of a serial line measures the writer with no track powered:
// the bytes flow and lateness is counted as ever, the power line stays off.
TEST(SerialTrackSignal, WithTheTrackKeptOffTheWriterIsMeasuredAndThePowerNeverGoesOn) {
  SerialLine line;
  line.signal.KeepTrackOff(true);
  Drive(line.signal, 20);
  line.time.Interrupt(line.time.now(), 25 * kMillisecond);
  Drive(line.signal, 20);
  line.signal.WriteLines(track::kPowerOff);

  EXPECT_GT(line.device.writes.size(), 20u);
  EXPECT_FALSE(line.serialPort->power.empty());
  for (const auto& [time, powered] : line.serialPort->power) EXPECT_FALSE(powered) << time;
  EXPECT_EQ(line.signal.underruns(), 1);
  EXPECT_GE(line.signal.longestLate(), 20 * kMillisecond);
  EXPECT_LT(line.signal.longestLate(), 26 * kMillisecond);
  EXPECT_GE(line.time.now(), line.device.wireEnd());
}

TEST(SerialTrackSignal, AMillionWritesOfTheCutHoldItASecondWithoutADeviceCall) {
  SerialLine line;
  Drive(line.signal, 5);
  line.signal.WriteLines(track::kPowerOff);
  const std::int64_t cutAt = line.serialPort->power.back().first;
  const long callsBefore = line.device.calls;
  for (int i = 1; i < 1'000'000; ++i) line.signal.WriteLines(track::kPowerOff);
  EXPECT_EQ(line.device.calls, callsBefore);

  Drive(line.signal, 1);
  const auto& power = line.serialPort->power;
  ASSERT_EQ(power.size(), 3u);
  EXPECT_GE(power[2].first - cutAt, 1'000 * kMillisecond);
  EXPECT_LT(power[2].first - cutAt, 1'001 * kMillisecond);
}

TEST(SerialTrackSignal, TestLevelsGoThroughThePortWithThePowerOff) {
  SerialLine line;
  Drive(line.signal, 2);
  line.signal.WriteLines(track::kTestLevel);
  EXPECT_EQ(line.port.last(), track::kTestLevel);
  line.signal.WriteLines(track::kPowerOff);
  EXPECT_EQ(line.port.last(), track::kPowerOff);
  ASSERT_EQ(line.serialPort->power.size(), 2u);
  EXPECT_GE(line.serialPort->power[1].first, line.device.wireEnd());
}

// A cut made at the door itself, as every way of ending makes it, ends the
// stream: the next packet powers the track again.
TEST(SerialTrackSignal, ACutThroughThePortStartsANewStreamWithThePowerOn) {
  SerialLine line;
  Drive(line.signal, 3);
  line.port.CutTrackPower();
  Drive(line.signal, 3);
  ASSERT_EQ(line.serialPort->power.size(), 3u);
  EXPECT_TRUE(line.serialPort->power[2].second);
  EXPECT_EQ(line.signal.underruns(), 0);
}

TEST(SerialTrackSignal, FeedsZerosUntilATimeAndLeavesAnUnpoweredTrackOff) {
  SerialLine line;
  line.signal.SendZerosUntil(line.time.now() + 50 * kMillisecond);
  EXPECT_TRUE(line.device.writes.empty());
  EXPECT_TRUE(line.serialPort->power.empty());

  Drive(line.signal, 1);
  const std::int64_t until = line.time.now() + 100 * kMillisecond;
  line.signal.SendZerosUntil(until);
  EXPECT_GE(line.time.now(), until);
  EXPECT_GE(line.device.Queued(), 19 * kMillisecond);
  EXPECT_GE(line.signal.WireEnd(), line.device.wireEnd());
  EXPECT_EQ(line.signal.underruns(), 0);
}

TEST(SerialTrackSignal, TheTraceReadBackGivesThePacketsSent) {
  testing_support::TempFolder folder;
  std::vector<std::vector<dcc::BitCells>> sent;
  {
    SerialLine line(std::make_unique<track::Trace>(
        folder / "run.vcd", track::Trace::kDefaultCapacity, track::Trace::kDefaultDrainEvery, false,
        track::TraceTimes::kComputedFromRate));
    sent = Drive(line.signal, 200);
    line.signal.WriteLines(track::kPowerOff);
    line.port.WriteOutTrace();
  }
  ExpectTaken(track::decode::DecodePacketsOfFile(folder / "run.vcd"), sent);
}

}  // namespace
