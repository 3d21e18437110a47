// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/cv_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/programming/service_mode/model_decoder.h"
#include "track/signal/good_packets.h"

namespace {

using service_mode::CvVerdict;
using service_mode_test::ModelDecoder;
using service_mode_test::ServicePacketOf;
using ::testing::HasSubstr;
using testing_support::SignalEvent;

// The command packets of the exchanges, in order, one each, in the words
// of a decoder's manual: "bit 3 = 0?", "byte 6?", "write 34", "write bit 5 = 1".
std::vector<std::string> Questions(const testing_support::RecordedSignal& signal) {
  std::vector<std::string> asked;
  for (const auto& packet : signal.packets()) {
    const dcc::ServicePacket service = ServicePacketOf(packet);
    const std::string bit = std::to_string(service.bit) + " = " + (service.bitValue ? "1" : "0");
    std::string question;
    switch (service.kind) {
      case dcc::ServiceKind::kNone:
      case dcc::ServiceKind::kReset: continue;
      case dcc::ServiceKind::kVerifyByte:
        question = "byte " + std::to_string(service.data) + "?";
        break;
      case dcc::ServiceKind::kWriteByte: question = "write " + std::to_string(service.data); break;
      case dcc::ServiceKind::kVerifyBit: question = "bit " + bit + "?"; break;
      case dcc::ServiceKind::kWriteBit: question = "write bit " + bit; break;
      case dcc::ServiceKind::kUnknownInstruction: question = "?"; break;
    }
    if (asked.empty() || asked.back() != question) asked.push_back(question);
  }
  return asked;
}

class CvAccess : public ::testing::Test {
 protected:
  testing_support::RecordedSignal signal;
  ModelDecoder decoder{signal};
  service_mode::ServiceTrack service{signal, signal};
};

TEST_F(CvAccess, AReadVerifiesEachBitAsZeroBit7AsOneThenTheByteAndItsComplement) {
  decoder.cv(29) = 6;
  const auto result = service_mode::ReadCv(service, 29);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  EXPECT_EQ(result.value, 6);
  EXPECT_EQ(Questions(signal),
            (std::vector<std::string>{"bit 0 = 0?", "bit 1 = 0?", "bit 2 = 0?", "bit 3 = 0?",
                                      "bit 4 = 0?", "bit 5 = 0?", "bit 6 = 0?", "bit 7 = 0?",
                                      "bit 7 = 1?", "byte 6?", "byte 249?"}));
  for (const auto& packet : signal.packets()) {
    const dcc::ServicePacket asked = ServicePacketOf(packet);
    if (asked.kind != dcc::ServiceKind::kNone && asked.kind != dcc::ServiceKind::kReset) {
      EXPECT_EQ(asked.cv, 29);
    }
  }
  EXPECT_EQ(static_cast<int>(signal.packets().size()),
            service_mode::kAsksPerRead * service_mode::kServiceMode.packetsPerAsk());
}

class ReadsOfValues : public CvAccess, public ::testing::WithParamInterface<int> {};

// 0 answers every bit as 0 and not bit 7 as 1; 255 the other way round.
TEST_P(ReadsOfValues, ComeOutAsTheDecoderHoldsThem) {
  decoder.cv(1024) = static_cast<std::uint8_t>(GetParam());
  const auto result = service_mode::ReadCv(service, 1024);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  EXPECT_EQ(result.value, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, ReadsOfValues, ::testing::Values(0, 255, 128, 127, 13));

TEST_F(CvAccess, ADecoderThatNeverAnswersIsNotRead255AndNotAskedForConfirmation) {
  decoder.answers = false;
  const auto result = service_mode::ReadCv(service, 8);
  EXPECT_EQ(result.verdict, CvVerdict::kNoAnswer);
  EXPECT_EQ(Questions(signal).size(), 9u) << "only once through the bits";
  EXPECT_THAT(service_mode::DescribeFailure(result, {}),
              HasSubstr("aucun décodeur n'a répondu : la ligne d'acquittement n'a jamais bougé"));
}

TEST_F(CvAccess, ALineThatAnswersEverythingIsCaughtByTheByteConfirmation) {
  decoder.answersEverything = true;
  decoder.cv(3) = 40;
  const auto result = service_mode::ReadCv(service, 3);
  EXPECT_EQ(result.verdict, CvVerdict::kFalseAnswer);
  EXPECT_EQ(Questions(signal).size(), 11u) << "no second reading";
  EXPECT_THAT(service_mode::DescribeFailure(result, {}), HasSubstr("a répondu à tout"));
}

TEST_F(CvAccess, AReadingTheDecoderDeniesIsMadeAgain) {
  decoder.cv(2) = 9;  // 00001001
  // "bit 1 = 0?" goes unheard once: the first reading finds 11.
  decoder.deafTo = service_mode::kServiceMode.commands;
  const auto result = service_mode::ReadCv(service, 2);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  EXPECT_EQ(result.value, 9);
  const auto asked = Questions(signal);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "byte 11?"), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "byte 9?"), 1);
}

TEST_F(CvAccess, AStuckLineStopsTheReadAtTheFirstQuestion) {
  signal.ackLine = [](std::int64_t) { return true; };
  const auto result = service_mode::ReadCv(service, 29);
  EXPECT_EQ(result.verdict, CvVerdict::kLineStuck);
  EXPECT_EQ(static_cast<int>(signal.packets().size()), service_mode::kServiceMode.packetsPerAsk());
  EXPECT_THAT(service_mode::DescribeFailure(result, {}), HasSubstr("restée active"));
}

TEST_F(CvAccess, AWriteIsConfirmedByAByteVerifyOfTheValueAndNotOfItsComplement) {
  decoder.cv(29) = 6;
  const auto result = service_mode::WriteCv(service, 29, 34);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  EXPECT_EQ(decoder.cv(29), 34);
  EXPECT_EQ(Questions(signal), (std::vector<std::string>{"write 34", "byte 34?", "byte 221?"}));
}

TEST_F(CvAccess, ABitWriteIsConfirmedByBothVerifiesOfTheBit) {
  decoder.cv(29) = 6;
  const auto result = service_mode::WriteCvBit(service, 29, 5, true);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  EXPECT_EQ(decoder.cv(29), 38);
  EXPECT_EQ(Questions(signal),
            (std::vector<std::string>{"write bit 5 = 1", "bit 5 = 1?", "bit 5 = 0?"}));
}

TEST_F(CvAccess, AWriteWhoseConfirmationGoesUnheardIsMadeAgain) {
  decoder.deafTo = service_mode::kServiceMode.commands;  // the first "byte 100?"
  const auto result = service_mode::WriteCv(service, 5, 100);
  EXPECT_EQ(result.verdict, CvVerdict::kConfirmed);
  const auto asked = Questions(signal);
  EXPECT_EQ(asked, (std::vector<std::string>{"write 100", "byte 100?", "byte 155?", "write 100",
                                             "byte 100?", "byte 155?"}));
}

TEST_F(CvAccess, AWriteConfirmedNoTimeOfThreeIsSaid) {
  decoder.deafTo = 3 * service_mode::kServiceMode.commands;
  const auto result = service_mode::WriteCv(service, 5, 100);
  EXPECT_EQ(result.verdict, CvVerdict::kNotConfirmed);
  EXPECT_THAT(service_mode::DescribeFailure(result, {}),
              HasSubstr("n'a pas confirmé la valeur 100 en 3 essais"));
}

TEST_F(CvAccess, AWriteNothingAnswersIsNotMadeAgain) {
  decoder.cv(5) = 200;
  decoder.takesWrites = false;
  const auto result = service_mode::WriteCv(service, 5, 100);
  EXPECT_EQ(result.verdict, CvVerdict::kNoAnswer);
  EXPECT_EQ(Questions(signal), (std::vector<std::string>{"write 100", "byte 100?", "byte 155?"}));
  EXPECT_THAT(service_mode::DescribeFailure(result, {}),
              HasSubstr("un CV qu'il n'a pas, ou qu'il ne laisse pas écrire"));
}

TEST_F(CvAccess, ABitWriteNotTakenLeavesTheOldBitAnsweredAndIsNoFalseAnswer) {
  decoder.takesWrites = false;
  const auto result = service_mode::WriteCvBit(service, 29, 5, true);
  EXPECT_EQ(result.verdict, CvVerdict::kNotConfirmed);
}

TEST_F(CvAccess, AWriteOnALineThatAnswersEverythingIsCaught) {
  decoder.answersEverything = true;
  const auto result = service_mode::WriteCv(service, 29, 34);
  EXPECT_EQ(result.verdict, CvVerdict::kFalseAnswer);
}

// A machine that spoils every packet stops the exchange; the message names
// what was being done to which CV.
TEST_F(CvAccess, AMachineThatSpoilsEveryPacketIsSaidWithTheCvBeingReadOrWritten) {
  signal.spoils = [](long) { return true; };
  EXPECT_THAT(
      [&] { service_mode::ReadCv(service, 29); },
      ::testing::ThrowsMessage<track::TimingLost>(HasSubstr("pendant la lecture du CV 29,")));
  EXPECT_THAT(
      [&] { service_mode::WriteCv(service, 3, 10); },
      ::testing::ThrowsMessage<track::TimingLost>(HasSubstr("pendant l'écriture du CV 3,")));
}

}  // namespace
