// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_serial_adapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/track/signal/model_clock.h"
#include "track/port/port_error.h"
#include "track/serial/half_bit_encoder.h"

namespace {

using testing_support::ModelClock;
using testing_support::ModelTime;
using track::AckLine;
using track::StatusLine;
using track::VirtualSerialSetup;
using track::serial::ModemInput;
using track::serial::ModemOutput;
using track::serial::ModemPins;
using track::serial::PinBit;
using track::serial::PowerLine;
using track::serial::RateOfBaud;

using Adapter = track::BasicVirtualSerialAdapter<ModelClock>;

constexpr std::int64_t kMs = 1'000'000;
constexpr ModemPins kAllHigh = 0x0F;
const track::serial::UartRate kRate = RateOfBaud(track::serial::kTrackBaud);

// The time a byte's frames take on the wire: ten cells each.
std::int64_t Frames(std::int64_t count) { return kRate.Nanoseconds(10 * count); }

// Bytes as the serial signal makes them: packets and zero-bits encoded into
// cells.
class Stream {
 public:
  Stream& Packet(std::span<const dcc::BitCells> bytes) {
    encoder_.AddPacket(service_mode::kServiceMode.preamble, bytes);
    Append(encoder_.TakeBytes());
    return *this;
  }
  Stream& Resets(int count) {
    for (int i = 0; i < count; ++i) Packet(service_mode::kResetPacket);
    return *this;
  }
  Stream& Zeros(int count) {
    encoder_.AddZeroBits(count);
    Append(encoder_.TakeBytes());
    return *this;
  }
  std::vector<std::uint8_t> Finish() {
    Append(encoder_.Finish());
    return bytes_;
  }

 private:
  void Append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  track::serial::HalfBitEncoder encoder_;
  std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> ThreeResets() { return Stream().Resets(3).Zeros(20).Finish(); }

// Lets model time pass until every byte has left TX, and a while after.
void PassWire(ModelTime& time, Adapter& adapter) {
  time.Advance(adapter.wireEnd() - time.now() + kMs);
}

TEST(VirtualSerialAdapter, QueuesBytesBehindThoseNotYetSentAndDrainsUntilTheLastHasLeft) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  EXPECT_EQ(adapter.Open(track::serial::kTrackBaud), kRate);
  // 0x55 is five one-bits on TX: ten cells that change at every cell.
  const std::vector<std::uint8_t> ones(10, 0x55);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(ones);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(10));

  time.Advance(handed + Frames(3) + Frames(1) / 2 - time.now());
  EXPECT_EQ(adapter.queued(), 6u) << "four frames have started";
  adapter.Write(std::vector<std::uint8_t>(5, 0x55));
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(15)) << "behind the bytes not yet sent";
  EXPECT_EQ(adapter.queued(), 11u);
  EXPECT_TRUE(time.sleeps.empty()) << "the FIFO had room";

  adapter.Drain();
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0].second, handed + Frames(15));
  EXPECT_EQ(adapter.queued(), 0u);

  time.Advance(kMs);
  const std::int64_t idleHanded = time.now() + ModelTime::kReadCost;
  adapter.Write(ones);
  EXPECT_EQ(adapter.wireEnd(), idleHanded + Frames(10)) << "the line idled: a new run of cells";
}

TEST(VirtualSerialAdapter, AWriteThatWouldOverfillTheFifoWaitsUntilThereIsRoom) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.fifoBytes = 8;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  // The first frame starts at once, eight wait in the FIFO, and three more
  // find room once the first three have started.
  adapter.Write(std::vector<std::uint8_t>(12, 0x55));
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0].second, handed + Frames(3));
  EXPECT_GE(time.now(), handed + Frames(3));
  EXPECT_LT(time.now(), handed + Frames(3) + 1'000);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(12)) << "back to back";
  EXPECT_EQ(adapter.queued(), 8u);
}

TEST(VirtualSerialAdapter, DiscardThrowsAwayTheBytesNotYetOnTheWireAndTheFrameUnderWayEnds) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(std::vector<std::uint8_t>(10, 0x55));
  time.Advance(handed + Frames(3) + Frames(1) / 2 - time.now());
  adapter.Discard();
  EXPECT_EQ(adapter.queued(), 0u);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(4));
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(5)) << "after the frame under way";
}

TEST(VirtualSerialAdapter, APacketCutByDiscardIsLostAndThoseThatLeftBeforeAreTaken) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.power.kind = PowerLine::Kind::kNone;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  Stream stream;
  const std::vector<std::uint8_t> first = stream.Resets(1).Zeros(2).Finish();
  const std::vector<std::uint8_t> both = stream.Resets(1).Zeros(2).Finish();
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(both);
  time.Advance(handed + (Frames(std::ssize(first)) + Frames(std::ssize(both))) / 2 - time.now());
  adapter.Discard();
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 1);

  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 4) << "the line idled, then the decoder took more";
}

// The decoder hears TX only while the power line powers the rails: at the
// enable's level, on its output, whatever the other output does.
TEST(VirtualSerialAdapter, TheDecoderTakesPacketsOnlyWhileThePowerLinePowersTheRails) {
  struct Case {
    PowerLine power;
    ModemOutput enable;
    ModemOutput other;
    bool poweringLevel;
  };
  const std::vector<Case> cases{
      {{PowerLine::Kind::kRts, false}, ModemOutput::kRts, ModemOutput::kDtr, true},
      {{PowerLine::Kind::kRts, true}, ModemOutput::kRts, ModemOutput::kDtr, false},
      {{PowerLine::Kind::kDtr, false}, ModemOutput::kDtr, ModemOutput::kRts, true},
      {{PowerLine::Kind::kDtr, true}, ModemOutput::kDtr, ModemOutput::kRts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enable on " << static_cast<int>(c.enable)
                                    << (c.power.activeLow ? ", active low" : ""));
    ModelTime time;
    VirtualSerialSetup setup;
    setup.power = c.power;
    Adapter adapter(setup, ModelClock{&time});
    adapter.Open(track::serial::kTrackBaud);
    EXPECT_EQ(adapter.powered(), c.power.activeLow) << "opening set both pins low";
    adapter.SetPin(c.enable, !c.poweringLevel);
    adapter.SetPin(c.other, c.poweringLevel);
    adapter.Write(ThreeResets());
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 0);

    // As the serial signal does it: power on once the first bytes are
    // handed over.
    adapter.Write(ThreeResets());
    adapter.SetPin(c.enable, c.poweringLevel);
    EXPECT_TRUE(adapter.powered());
    EXPECT_EQ(adapter.decoder().goodPackets(), 0) << "nothing has reached the rails yet";
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 3);

    adapter.SetPin(c.enable, !c.poweringLevel);
    adapter.Write(ThreeResets());
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 3);
  }
}

TEST(VirtualSerialAdapter, WithoutAPowerLineTheRailsAreAlwaysPoweredAndABreakSilencesThem) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.power.kind = PowerLine::Kind::kNone;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  adapter.SetPin(ModemOutput::kRts, false);
  adapter.SetPin(ModemOutput::kDtr, false);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 3);

  adapter.HoldTxLow(true);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 3) << "TX held low carries no bits";
  adapter.HoldTxLow(false);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 6);
}

TEST(VirtualSerialAdapter, RefusesToWorkUnopenedAndTheTrapCutsThePowerAndTheQueue) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  EXPECT_EQ(adapter.Name(), "l'adaptateur série virtuel");
  EXPECT_THROW(adapter.Write(std::vector<std::uint8_t>(1, 0x55)), track::PortError);
  EXPECT_THROW(adapter.SetPin(ModemOutput::kRts, true), track::PortError);
  adapter.SetPinAndDiscardFromTrap(ModemOutput::kRts, true);
  EXPECT_FALSE(adapter.pinHigh(ModemOutput::kRts)) << "a closed device takes nothing";

  adapter.Open(track::serial::kTrackBaud);
  adapter.SetPin(ModemOutput::kRts, true);
  adapter.Write(ThreeResets());
  time.Advance(Frames(std::ssize(ThreeResets())) / 2);
  adapter.SetPinAndDiscardFromTrap(ModemOutput::kRts, false);
  EXPECT_FALSE(adapter.powered());
  EXPECT_EQ(adapter.queued(), 0u);
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 1) << "the second packet was under way";
}

TEST(VirtualSerialAdapter, CountsTheChangesItHadNoRoomForAndMakesRoomWithThoseHeard) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.changeCapacity = 16;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  PassWire(time, adapter);
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  EXPECT_EQ(adapter.lostChanges(), 0u) << "the first frame's changes were on the wire already";
  PassWire(time, adapter);
  adapter.Write(std::vector<std::uint8_t>(3, 0x55));
  // Of thirty changes, the first is on the wire at once and sixteen wait.
  EXPECT_EQ(adapter.lostChanges(), 30u - 1u - 16u);
}

// A decoder at address 3 asked whether CV 1 holds 3, the answer watched on
// its modem input every quarter millisecond.
struct AnswerRun {
  struct Sample {
    std::int64_t time;
    ModemPins pins;
  };
  std::vector<Sample> samples;
  std::int64_t openedAt = 0;
  std::int64_t reportsFrom = 0;  // the last change of the report interval
  std::int64_t interval = 0;
  std::int64_t answerStart = 0;
  int answers = 0;
  track::serial::ModemCounts counts;
};

constexpr std::int64_t kSampleStep = kMs / 4;

AnswerRun RunVerify(const VirtualSerialSetup& setup, std::int64_t lead,
                    std::int64_t shortenTo = 0) {
  ModelTime time;
  Adapter adapter(setup, ModelClock{&time});
  AnswerRun run;
  adapter.Open(track::serial::kTrackBaud);
  run.openedAt = run.reportsFrom = time.now();
  if (shortenTo != 0) {
    adapter.ShortenStatusReports(shortenTo);
    run.reportsFrom = time.now();
  }
  run.interval = adapter.StatusReportInterval();
  adapter.SetPin(ModemOutput::kRts, true);
  time.Advance(lead);
  adapter.Write(
      Stream().Resets(3).Packet(service_mode::VerifyBytePacket(1, 3)).Zeros(120).Finish());
  while (time.now() < adapter.wireEnd()) {
    time.Advance(kSampleStep);
    const ModemPins pins = adapter.ReadPins();
    run.samples.push_back({time.now(), pins});
  }
  run.counts = *adapter.ReadCounts();
  run.answers = adapter.decoder().answers();
  run.answerStart = adapter.decoder().answerStart().value_or(0);
  return run;
}

bool Active(ModemPins pins, AckLine ack = {StatusLine::kCts}) {
  const auto input =
      static_cast<ModemInput>(static_cast<int>(ack.line) - static_cast<int>(StatusLine::kCts));
  return ((pins & PinBit(input)) != 0) != ack.activeLow;
}

// The host sees the answer over [from, to) and at rest at every other sample.
void ExpectSeenOver(const AnswerRun& run, std::int64_t from, std::int64_t to) {
  int seen = 0;
  for (const auto& sample : run.samples) {
    const bool active = Active(sample.pins);
    EXPECT_EQ(active, from <= sample.time && sample.time < to)
        << "at " << sample.time - run.answerStart << " ns after the answer began";
    seen += active ? 1 : 0;
  }
  EXPECT_GT(seen, 0);
}

// The first report at or after `time` on a grid of `interval` from `from`.
std::int64_t ReportAtOrAfter(std::int64_t time, std::int64_t from, std::int64_t interval) {
  return from + (time - from + interval - 1) / interval * interval;
}

std::int64_t Modulo(std::int64_t value, std::int64_t by) { return (value % by + by) % by; }

// How long to wait before writing so that the answer begins `phase` into a
// report interval of `interval`.
std::int64_t LeadForPhase(std::int64_t phase, std::int64_t interval) {
  const AnswerRun probe = RunVerify({}, 0);
  return Modulo(phase - (probe.answerStart - probe.openedAt), interval);
}

TEST(VirtualSerialAdapter, AUartOnTheMotherboardShowsTheAnswerOnCtsAtOnce) {
  const AnswerRun run = RunVerify({}, 0);
  ASSERT_EQ(run.answers, 1);
  ExpectSeenOver(run, run.answerStart, run.answerStart + track::VirtualDecoder::kAnswerLength);
  EXPECT_EQ(run.counts.transitions[0], 2u);
}

constexpr std::int64_t kFtdiLatency = 16 * kMs;

VirtualSerialSetup Ftdi(bool shortenable = true) {
  VirtualSerialSetup setup;
  setup.statusReportInterval = kFtdiLatency;
  setup.reportsShortenable = shortenable;
  return setup;
}

TEST(VirtualSerialAdapter, At16MsReportsTheAnswerShowsFromAReportToTheNext) {
  const AnswerRun run = RunVerify(Ftdi(), LeadForPhase(14 * kMs, kFtdiLatency));
  ASSERT_EQ(run.answers, 1);
  ASSERT_EQ(Modulo(run.answerStart - run.openedAt, kFtdiLatency) / kMs, 14);
  const std::int64_t report = ReportAtOrAfter(run.answerStart, run.openedAt, kFtdiLatency);
  EXPECT_EQ(report - run.answerStart, 2 * kMs);
  ExpectSeenOver(run, report, report + kFtdiLatency);
  EXPECT_EQ(run.counts.transitions[0], 2u);
}

// The reason the program shortens the interval: a 6 ms answer that falls
// between two reports is seen neither on the pin nor in the counts.
TEST(VirtualSerialAdapter, At16MsReportsAnAnswerBetweenTwoReportsIsNotSeenAtAll) {
  for (const bool shortenable : {true, false}) {
    SCOPED_TRACE(shortenable ? "not shortened" : "a fixed interval, asked to shorten");
    const AnswerRun run =
        RunVerify(Ftdi(shortenable), LeadForPhase(5 * kMs, kFtdiLatency), shortenable ? 0 : kMs);
    ASSERT_EQ(run.answers, 1);
    ASSERT_EQ(Modulo(run.answerStart - run.openedAt, kFtdiLatency) / kMs, 5);
    EXPECT_EQ(run.interval, kFtdiLatency);
    for (const auto& sample : run.samples) EXPECT_FALSE(Active(sample.pins));
    EXPECT_EQ(run.counts.transitions[0], 0u);
  }
}

TEST(VirtualSerialAdapter, OnceShortenedTo1MsTheReportsShowTheAnswer) {
  const AnswerRun run = RunVerify(Ftdi(), LeadForPhase(5 * kMs, kFtdiLatency), kMs);
  ASSERT_EQ(run.answers, 1);
  ASSERT_EQ(run.interval, kMs);
  const auto report = [&](std::int64_t time) {
    return ReportAtOrAfter(time, run.reportsFrom, kMs);
  };
  ExpectSeenOver(run, report(run.answerStart),
                 report(run.answerStart + track::VirtualDecoder::kAnswerLength));
  EXPECT_EQ(run.counts.transitions[0], 2u);
}

TEST(VirtualSerialAdapter, ShortensReportsDownToTheLatencyTimersFloorAndCloseRestoresThem) {
  ModelTime time;
  Adapter adapter(Ftdi(), ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  EXPECT_EQ(adapter.ShortenStatusReports(20 * kMs), kFtdiLatency) << "never lengthened";
  EXPECT_EQ(adapter.ShortenStatusReports(kMs / 2), kMs);
  EXPECT_EQ(adapter.StatusReportInterval(), kMs);
  adapter.Close();
  EXPECT_EQ(adapter.StatusReportInterval(), kFtdiLatency);
  adapter.Open(track::serial::kTrackBaud);
  EXPECT_EQ(adapter.StatusReportInterval(), kFtdiLatency);

  Adapter uart({}, ModelClock{&time});
  uart.Open(track::serial::kTrackBaud);
  EXPECT_EQ(uart.ShortenStatusReports(kMs), 0) << "it reports at once already";
}

// The answer on the sensor's input at its polarity; every other input high.
TEST(VirtualSerialAdapter, ShowsTheAnswerOnTheSensorsInputAtItsPolarity) {
  const std::vector<AckLine> acks{{StatusLine::kCts, false},
                                  {StatusLine::kCts, true},
                                  {StatusLine::kDsr, false},
                                  {StatusLine::kDcd, true},
                                  {StatusLine::kRi, false}};
  for (const AckLine& ack : acks) {
    SCOPED_TRACE(testing::Message()
                 << "line " << static_cast<int>(ack.line) << (ack.activeLow ? ", active low" : ""));
    VirtualSerialSetup setup;
    setup.ack = ack;
    const AnswerRun run = RunVerify(setup, 0);
    ASSERT_EQ(run.answers, 1);
    const auto input =
        static_cast<ModemInput>(static_cast<int>(ack.line) - static_cast<int>(StatusLine::kCts));
    const auto pinsWhen = [&](bool active) {
      return active != ack.activeLow ? kAllHigh : static_cast<ModemPins>(kAllHigh & ~PinBit(input));
    };
    for (const auto& sample : run.samples) {
      const bool active = run.answerStart <= sample.time &&
                          sample.time < run.answerStart + track::VirtualDecoder::kAnswerLength;
      EXPECT_EQ(sample.pins, pinsWhen(active));
    }
    track::serial::ModemCounts counts;
    counts.transitions[static_cast<std::size_t>(input)] = 2;
    EXPECT_EQ(run.counts, counts);
  }
}

}  // namespace
