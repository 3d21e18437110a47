// SPDX-License-Identifier: GPL-3.0-or-later
// Service mode through the program's own clock-timed signal and listening,
// on a model clock: where the packets end, where the line is read, and
// where a real-time run rests, as on the track.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/track/signal/model_clock.h"
#include "track/ack/listening.h"
#include "track/signal/clocked_track_signal.h"

namespace {

using testing_support::ModelClock;
using testing_support::ModelPort;
using testing_support::ModelTime;
using track::Heard;
using track::kMillisecond;

// The service track's listening, with the time of each of its clock
// readings kept: the service track reads it just after each packet's end,
// and once when an exchange is over.
class TimedListening final : public track::AckListening {
 public:
  explicit TimedListening(track::AckListening& listening) : listening_(listening) {}
  void StartHearing(std::vector<track::AckSample>& heard) override {
    listening_.StartHearing(heard);
  }
  void StopHearing() override { listening_.StopHearing(); }
  std::int64_t Now() override {
    readings.push_back(listening_.Now());
    return readings.back();
  }

  std::vector<std::int64_t> readings;

 private:
  track::AckListening& listening_;
};

// The programming track on the model clock, the sensor on "ack".
struct ClockedServiceTrack {
  ClockedServiceTrack() {
    auto driver = std::make_unique<ModelPort>(time, writes);
    modelPort = driver.get();
    port = std::make_unique<track::TrackPort>(std::move(driver));
    signal = std::make_unique<Signal>(*port, ModelClock{&time});
    listening = std::make_unique<Listening>(*port, *signal, track::AckLine{}, ModelClock{&time});
    timed = std::make_unique<TimedListening>(*listening);
  }

  // Once, as a program starts its run: the signal watches the machine, then
  // the packets after the power comes on, the first of which no plan
  // places.
  void Start() {
    signal->Start({});
    service_mode::ServiceTrack(*signal, *timed).PowerOn();
  }

  // One question of a verify; the clock readings of the service track.
  track::Hearing Ask() {
    service_mode::ServiceTrack service(*signal, *timed, {4 * kMillisecond, 8 * kMillisecond});
    const auto hearing = service.Ask(service_mode::VerifyBytePacket(1, 0), "la vérification");
    resent = service.resent();
    return hearing;
  }

  using Signal = track::BasicClockedTrackSignal<ModelClock>;
  using Listening = track::BasicTrackListening<ModelClock>;
  ModelTime time;
  ModelPort::Writes writes;
  ModelPort* modelPort = nullptr;
  std::unique_ptr<track::TrackPort> port;
  std::unique_ptr<Signal> signal;
  std::unique_ptr<Listening> listening;
  std::unique_ptr<TimedListening> timed;
  std::int64_t resent = 0;
};

struct AnswerCase {
  const char* what;
  int packet;           // the end of this packet of the exchange, from 1,
  std::int64_t offset;  // and how long after it the answer begins
};

void PrintTo(const AnswerCase& test, std::ostream* out) { *out << test.what; }

class AnAnswerInTheWindow : public ::testing::TestWithParam<AnswerCase> {
 protected:
  // The hearing of an exchange during which the line is active for
  // `length` from where the case says, on the timeline of an exchange the
  // line never answered: the readings cost the same either way.
  track::Hearing HeardWith(std::int64_t length) {
    ClockedServiceTrack silent;
    silent.Start();
    silent.Ask();
    const std::int64_t from =
        silent.timed->readings[static_cast<std::size_t>(GetParam().packet - 1)] + GetParam().offset;
    ClockedServiceTrack answering;
    answering.modelPort->status = [from, length](std::int64_t time) {
      return track::AckLine{}.Register(from <= time && time < from + length);
    };
    answering.Start();
    const auto hearing = answering.Ask();
    EXPECT_EQ(answering.timed->readings, silent.timed->readings) << "the same timeline";
    return hearing;
  }
};

// 3 resets, 5 commands (the second ends packet 5), 6 resets of recovery.
TEST_P(AnAnswerInTheWindow, OfFiveMillisecondsIsHeardAndOneOfThreeIsNot) {
  EXPECT_EQ(HeardWith(5 * kMillisecond).heard, Heard::kAnswer);
  EXPECT_EQ(HeardWith(3 * kMillisecond).heard, Heard::kNoise);
}

// A reset packet lasts 11.95 ms and a verify of CV 1 = 0 13.2 ms; 4
// zero-bits after each, 1.38 ms; a preamble of 22 ones, 2.53 ms.
INSTANTIATE_TEST_SUITE_P(
    Starts, AnAnswerInTheWindow,
    ::testing::Values(AnswerCase{"right after the second command packet's end bit", 5, 0},
                      AnswerCase{"1 ms after it", 5, 1 * kMillisecond},
                      AnswerCase{"with the next preamble's first one", 5, 1'380'000},
                      AnswerCase{"halfway through that preamble", 5, 2'650'000},
                      AnswerCase{"in the middle of the next packet", 5, 7 * kMillisecond},
                      AnswerCase{"so as to end in a preamble", 6, 2'600'000 - 5 * kMillisecond},
                      AnswerCase{"after the last command packet", 8, 500'000},
                      AnswerCase{"in the last recovery packet's preamble", 13, 2 * kMillisecond},
                      AnswerCase{"in the last recovery packet's bytes", 13, 7 * kMillisecond}));

struct MachineCase {
  const char* what;
  std::int64_t every, length;  // of the machine's periodic stalls; 0: none
  bool rests;                  // as a real-time run
};

void PrintTo(const MachineCase& test, std::ostream* out) { *out << test.what; }

class PacketsOfAnExchange : public ::testing::TestWithParam<MachineCase> {};

// Whatever the planner does to dodge the stalls it foresees, and wherever a
// real-time run rests, each packet of an exchange ends within 19 ms of the
// one before, and a real-time run rests within every 15 ms.
TEST_P(PacketsOfAnExchange, EndWithin19MsOfEachOtherAndRestsComeWithin15Ms) {
  ClockedServiceTrack track;
  if (GetParam().every > 0)
    track.time.InterruptEvery(GetParam().every, 300'000, GetParam().length, 10'000'000'000);
  if (GetParam().rests)
    track.signal->SetBreaks({std::chrono::milliseconds(1), std::chrono::milliseconds(15)});
  track.Start();
  for (int question = 0; question < 3; ++question) {
    track.timed->readings.clear();
    track.Ask();
    EXPECT_EQ(track.resent, 0) << "question " << question << ", " << track.signal->spoiltPackets()
                               << " spoilt";
    ASSERT_EQ(track.timed->readings.size(), 15u) << ::testing::PrintToString(track.timed->readings);
    for (std::size_t i = 1; i + 1 < track.timed->readings.size(); ++i) {
      EXPECT_LE(track.timed->readings[i] - track.timed->readings[i - 1],
                service_mode::kMostPacketSpacing)
          << "packet " << i + 1 << " of question " << question;
    }
  }
  const auto& sleeps = track.time.sleeps;
  if (!GetParam().rests) {
    EXPECT_TRUE(sleeps.empty());
    return;
  }
  ASSERT_GE(sleeps.size(), 10u);
  for (std::size_t i = 1; i < sleeps.size(); ++i)
    EXPECT_LE(sleeps[i].first - sleeps[i - 1].first, 15 * kMillisecond) << "rest " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, PacketsOfAnExchange,
    ::testing::Values(MachineCase{"a quiet machine", 0, 0, false},
                      MachineCase{"a quiet machine, in real time", 0, 0, true},
                      MachineCase{"a tick every millisecond", 1'000'000, 25'000, false},
                      MachineCase{"a tick every millisecond, in real time", 1'000'000, 25'000,
                                  true},
                      MachineCase{"a tick every 4 ms, in real time", 4'000'000, 40'000, true}));

}  // namespace
