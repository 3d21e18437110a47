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

constexpr const char* kReset = "packet 22 00000000 00000000 00000000 + listened gap 4";
constexpr const char* kVerifyFive =
    "packet 22 01110100 00000000 00000101 01110001 + listened gap 4";
const std::string kSpoilt = " spoilt + listened gap 4";
const std::string kResetBytes = "packet 22 00000000 00000000 00000000";
const std::string kVerifyBytes = "packet 22 01110100 00000000 00000101 01110001";

TEST(ServiceTrack, AsksWithResetsThenTheCommandThenResetsTheLineReadAllAlong) {
  testing_support::RecordedSignal signal;
  std::vector<std::int64_t> ends;
  signal.onEvent = [&signal, &ends](const SignalEvent& event) {
    if (event.kind == SignalEvent::Kind::kPacket) ends.push_back(signal.now());
  };
  service_mode::ServiceTrack service(signal, signal);
  service.Ask(service_mode::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(Steps(signal.events()),
            (std::vector<Step>{{kReset, 3}, {kVerifyFive, 5}, {kReset, 6}}));
  ASSERT_EQ(ends.size(), 14u);
  for (std::size_t i = 1; i < ends.size(); ++i) {
    EXPECT_LE(ends[i] - ends[i - 1], 15 * track::kMillisecond) << "packet " << i + 1;
  }
  const auto& heard = service.heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_LT(heard.front().time, 1 * track::kMillisecond);
  EXPECT_GE(heard.back().time, ends.back());
  for (std::size_t i = 1; i < heard.size(); ++i) {
    EXPECT_LE(heard[i].time - heard[i - 1].time, 400'000) << "no reading for long at " << i;
  }
}

TEST(ServiceTrack, PowersOnWithTwentyResetPacketsThatNobodyListensTo) {
  testing_support::RecordedSignal signal;
  service_mode::ServiceTrack service(signal, signal);
  service.PowerOn();
  EXPECT_EQ(Steps(signal.events()),
            (std::vector<Step>{{"packet 22 00000000 00000000 00000000 + gap 4", 20}}));
}

// A spoilt packet is no valid packet to a decoder: by the time it is sent
// again, 20 ms may have passed since the last one it took, and it may have
// left service mode. So the exchange starts over from its resets.
TEST(ServiceTrack, ASpoiltPacketStartsTheExchangeOverFromItsResets) {
  testing_support::RecordedSignal signal;
  signal.spoils = [](long packet) { return packet == 2 || packet == 9; };
  service_mode::ServiceTrack service(signal, signal);
  service.Ask(service_mode::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(Steps(signal.events()), (std::vector<Step>{{kReset, 1},
                                                       {kResetBytes + kSpoilt, 1},
                                                       {kReset, 3},
                                                       {kVerifyFive, 3},
                                                       {kVerifyBytes + kSpoilt, 1},
                                                       {kReset, 3},
                                                       {kVerifyFive, 5},
                                                       {kReset, 6}}));
  EXPECT_EQ(service.resent(), 2 + 7);
}

// What the line did during an exchange that broke off is not taken: the
// decoder may have answered there, and then left service mode.
TEST(ServiceTrack, AnAnswerHeardInAnExchangeThatBrokeOffIsForgotten) {
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.cv(1) = 5;
  // The fourth recovery packet is spoilt, and the decoder has gone quiet.
  signal.spoils = [&decoder](long packet) {
    if (packet != 12) return false;
    decoder.answers = false;
    return true;
  };
  service_mode::ServiceTrack service(signal, signal);
  const auto hearing = service.Ask(service_mode::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(hearing.heard, track::Heard::kLineNeverMoved);
  EXPECT_EQ(signal.packets().size(), 12u + 14u);
}

// A packet the machine held back, whole but late, may have come after the
// decoder left service mode all the same.
TEST(ServiceTrack, APacketThatEndsTooLongAfterTheOneBeforeStartsTheExchangeOver) {
  testing_support::RecordedSignal signal;
  signal.spoils = [&signal](long packet) {
    if (packet == 7) signal.Delay(6 * track::kMillisecond);
    return false;
  };
  service_mode::ServiceTrack service(signal, signal);
  service.Ask(service_mode::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(Steps(signal.events()),
            (std::vector<Step>{
                {kReset, 3}, {kVerifyFive, 4}, {kReset, 3}, {kVerifyFive, 5}, {kReset, 6}}));
  EXPECT_EQ(service.resent(), 7);
}

// Packets spread wider than a decoder keeps service mode for, here by a
// gap of 30 zero-bits after each: the read fails, the track cut, and the
// message says why.
TEST(ServiceTrack, PacketsTooFarApartStopTheQuestionWithTheTrackCut) {
  testing_support::RecordedSignal signal;
  service_mode::ServiceModeFrame wide = service_mode::kServiceMode;
  wide.zeroBitsAfter = 30;
  service_mode::ServiceTrack service(signal, signal, {}, wide);
  EXPECT_THAT([&] { service.Ask(service_mode::VerifyBytePacket(29, 6), "la lecture du CV 29"); },
              ::testing::ThrowsMessage<track::TimingLost>(::testing::AllOf(
                  ::testing::HasSubstr("pendant la lecture du CV 29, aucun des "),
                  ::testing::HasSubstr("essais n'a fait passer ses 14 paquets à la suite, chacun "
                                       "intact et à moins de 19,0 ms du précédent"),
                  ::testing::HasSubstr("paquets arrivés trop tard (jusqu'à 22,"),
                  ::testing::HasSubstr("quitte le mode service 20,0 ms après"))));
  EXPECT_EQ(signal.level(), 0);
  const auto packets = signal.packets().size();
  EXPECT_EQ(packets % 2, 0u) << "each attempt stops at its second packet";
  EXPECT_LE(packets, service_mode::kSendingsPerAskPacket * 14u);
}

TEST(ServiceTrack, AMachineThatSpoilsEveryPacketStopsTheExchangeWithTheTrackCut) {
  testing_support::RecordedSignal signal;
  signal.spoils = [](long) { return true; };
  service_mode::ServiceTrack service(signal, signal);
  EXPECT_THAT([&] { service.Ask(service_mode::VerifyBytePacket(29, 6), "la lecture du CV 29"); },
              ::testing::ThrowsMessage<track::TimingLost>(
                  ::testing::AllOf(::testing::HasSubstr("pendant la lecture du CV 29"),
                                   ::testing::HasSubstr("paquets abîmés par la machine sur "))));
  EXPECT_EQ(signal.level(), 0);
}

TEST(ServiceTrack, HearsADecoderThatHoldsTheValueAndOnlyThen) {
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.cv(1) = 5;
  service_mode::ServiceTrack service(signal, signal);
  const auto yes = service.Ask(service_mode::VerifyBytePacket(1, 5), "la vérification");
  EXPECT_EQ(yes.heard, track::Heard::kAnswer);
  EXPECT_GE(yes.longest, 5 * track::kMillisecond);
  decoder.pulseFrom.reset();
  const auto no = service.Ask(service_mode::VerifyBytePacket(1, 3), "la vérification");
  EXPECT_EQ(no.heard, track::Heard::kLineNeverMoved);
}

TEST(ServiceTrack, AnAnswerLongerThanTheLimitsAllowIsNone) {
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.pulseLength = 12 * track::kMillisecond;
  const track::AnswerLimits upTo8Ms{4 * track::kMillisecond, 8 * track::kMillisecond};
  service_mode::ServiceTrack service(signal, signal, upTo8Ms);
  const auto hearing = service.Ask(service_mode::VerifyBytePacket(1, 0), "la vérification");
  EXPECT_EQ(hearing.heard, track::Heard::kTooLong);
  EXPECT_THAT(
      service_mode::DescribeHearing(hearing, upTo8Ms),
      ::testing::AllOf(::testing::HasSubstr("trop longues"), ::testing::HasSubstr("au plus 8,0 ms"),
                       ::testing::HasSubstr("--ack-max")));
}

}  // namespace
