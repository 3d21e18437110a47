// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "tests/track/signal/model_clock.h"
#include "tests/track/virtual/serial_stream.h"
#include "track/virtual/virtual_serial_adapter.h"

namespace {

using testing_support::ModelClock;
using testing_support::ModelTime;
using testing_support::SerialStream;
using track::AckLine;
using track::StatusLine;
using track::VirtualSerialSetup;
using track::serial::ModemInput;
using track::serial::ModemOutput;
using track::serial::ModemPins;
using track::serial::PinBit;

using Adapter = track::BasicVirtualSerialAdapter<ModelClock>;

constexpr std::int64_t kMs = 1'000'000;
constexpr ModemPins kAllHigh = 0x0F;

// A decoder at address 3 asked whether CV 1 holds 3, `verifies` times in a
// row, the answers watched on its modem input every `step`.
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

AnswerRun RunVerify(const VirtualSerialSetup& setup, std::int64_t lead, std::int64_t shortenTo = 0,
                    int verifies = 1, std::int64_t step = kSampleStep) {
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
  SerialStream stream;
  stream.Resets(3);
  for (int i = 0; i < verifies; ++i) stream.Packet(service_mode::VerifyBytePacket(1, 3));
  adapter.Write(stream.Zeros(120).Finish());
  while (time.now() < adapter.wireEnd()) {
    time.Advance(step);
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

// Answers one after the other, heard as often as the host likes: the
// counts and the level it ends with are the same whether it reads every
// quarter millisecond or once in a long while.
TEST(VirtualSerialAdapter, WhatTheHostHearsDoesNotDependOnHowOftenItReads) {
  struct Case {
    const char* name;
    VirtualSerialSetup setup;
    std::int64_t shortenTo;
  };
  const std::vector<Case> cases{
      {"at once", {}, 0}, {"at 16 ms reports", Ftdi(), 0}, {"at 1 ms reports", Ftdi(), kMs}};
  constexpr int kVerifies = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnswerRun often = RunVerify(c.setup, 0, c.shortenTo, kVerifies);
    const AnswerRun seldom = RunVerify(c.setup, 0, c.shortenTo, kVerifies, 37 * kMs);
    ASSERT_GE(often.answers, 3);
    EXPECT_EQ(seldom.answers, often.answers);
    EXPECT_EQ(seldom.counts, often.counts);
    EXPECT_EQ(seldom.samples.back().pins, often.samples.back().pins);
    if (c.setup.statusReportInterval == 0) {
      EXPECT_EQ(often.counts.transitions[0], 2u * static_cast<unsigned>(often.answers));
    } else {
      EXPECT_GT(often.counts.transitions[0], 0u);
    }
  }
}

}  // namespace
