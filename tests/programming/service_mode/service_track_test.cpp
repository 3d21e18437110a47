// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_track.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "programming/service_mode/service_packets.h"
#include "tests/programming/run_on_recorders.h"
#include "tests/programming/service_mode/model_decoder.h"
#include "track/signal/good_packets.h"

namespace {

using programming_test::Step;
using programming_test::Steps;
using testing_support::SignalEvent;

constexpr const char* kReset = "packet 22 00000000 00000000 00000000 + listened gap 30";
constexpr const char* kVerifyFive =
    "packet 22 01110100 00000000 00000101 01110001 + listened gap 30";

TEST(ServiceTrack, AsksWithResetsThenTheCommandThenResetsTheLineReadAfterEachPacket) {
  testing_support::RecordedSignal signal;
  programming::ServiceTrack service(signal, signal);
  service.Ask(programming::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(Steps(signal.events()),
            (std::vector<Step>{{kReset, 3}, {kVerifyFive, 5}, {kReset, 6}}));
  EXPECT_EQ(service.heard().size(), 14u * 30u);
}

TEST(ServiceTrack, PowersOnWithTwentyResetPacketsThatNobodyListensTo) {
  testing_support::RecordedSignal signal;
  programming::ServiceTrack service(signal, signal);
  service.PowerOn();
  EXPECT_EQ(Steps(signal.events()),
            (std::vector<Step>{{"packet 22 00000000 00000000 00000000 + gap 30", 20}}));
}

// Each count is of packets that went out whole: each one the machine
// spoilt is sent again, in every part of the exchange.
TEST(ServiceTrack, SendsASpoiltPacketAgainSoThatEachCountIsOfWholeOnes) {
  testing_support::RecordedSignal signal;
  signal.spoils = [](long packet) {
    return packet == 2 || packet == 5 || packet == 6 || packet == 12;
  };
  programming::ServiceTrack service(signal, signal);
  service.Ask(programming::VerifyBytePacket(1, 5), "la vérification");
  const std::string spoilt = " spoilt + listened gap 30";
  const std::string reset = "packet 22 00000000 00000000 00000000";
  const std::string verify = "packet 22 01110100 00000000 00000101 01110001";
  EXPECT_EQ(Steps(signal.events()), (std::vector<Step>{{kReset, 1},
                                                       {reset + spoilt, 1},
                                                       {kReset, 2},
                                                       {verify + spoilt, 2},
                                                       {kVerifyFive, 5},
                                                       {reset + spoilt, 1},
                                                       {kReset, 6}}));
}

TEST(ServiceTrack, AMachineThatSpoilsEveryPacketStopsTheExchangeWithTheTrackCut) {
  testing_support::RecordedSignal signal;
  signal.spoils = [](long) { return true; };
  programming::ServiceTrack service(signal, signal);
  EXPECT_THAT([&] { service.Ask(programming::VerifyBytePacket(29, 6), "la lecture du CV 29"); },
              ::testing::ThrowsMessage<track::TimingLost>(
                  ::testing::HasSubstr("pendant la lecture du CV 29")));
  EXPECT_EQ(signal.level(), 0);
}

TEST(ServiceTrack, HearsADecoderThatHoldsTheValueAndOnlyThen) {
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.cv(1) = 5;
  programming::ServiceTrack service(signal, signal);
  const auto yes = service.Ask(programming::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(yes.heard, track::Heard::kAnswer);
  EXPECT_GE(yes.longest, 5 * track::kMillisecond);
  decoder.pulseFrom.reset();
  const auto no = service.Ask(programming::VerifyBytePacket(1, 3), "la vérification");
  EXPECT_EQ(no.heard, track::Heard::kLineNeverMoved);
}

TEST(ServiceTrack, AnAnswerLongerThanTheLimitsAllowIsNone) {
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.pulseLength = 12 * track::kMillisecond;
  const track::AnswerLimits upTo8Ms{4 * track::kMillisecond, 8 * track::kMillisecond};
  programming::ServiceTrack service(signal, signal, upTo8Ms);
  const auto hearing = service.Ask(programming::VerifyBytePacket(1, 0), "la vérification");
  EXPECT_EQ(hearing.heard, track::Heard::kTooLong);
  EXPECT_THAT(
      programming::DescribeHearing(hearing, upTo8Ms),
      ::testing::AllOf(::testing::HasSubstr("trop longues"), ::testing::HasSubstr("au plus 8,0 ms"),
                       ::testing::HasSubstr("--ack-max")));
}

}  // namespace
