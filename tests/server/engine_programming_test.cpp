// SPDX-License-Identifier: GPL-3.0-or-later
// The programming track and the writes on the main track, on a recorded
// signal with a model decoder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "server/engine.h"
#include "tests/programming/service_mode/model_decoder.h"
#include "tests/server/engine_rig.h"

namespace {

using server_test::EngineRig;
using server_test::PacketText;
using Line = server_test::RecordedOutbox::Line;
using service_mode_test::ModelDecoder;
using testing_support::SignalEvent;

constexpr server::ClientId kClient = 1;
constexpr server::ClientId kOther = 2;
constexpr server::ClientId kEveryone = server_test::RecordedOutbox::kEveryone;

// A rig whose track has a model decoder with a new decoder's CVs.
class Programming : public ::testing::Test {
 protected:
  explicit Programming(bool withSensor = true) {
    rig = std::make_unique<EngineRig>(withSensor, [this](testing_support::RecordedSignal& signal) {
      decoder = std::make_unique<ModelDecoder>(signal);
      decoder->cv(1) = 3;
      decoder->cv(8) = 13;
      decoder->cv(17) = 192;
      decoder->cv(18) = 3;
      decoder->cv(29) = 6;
    });
  }

  std::vector<std::string> Replies(std::size_t count) {
    std::vector<std::string> texts;
    for (const auto& line : rig->outbox().WaitForLines(count)) texts.push_back(line.text);
    return texts;
  }

  std::unique_ptr<ModelDecoder> decoder;
  std::unique_ptr<EngineRig> rig;
};

TEST_F(Programming, ReadsAndWritesCvsAndAnswersTheirForms) {
  rig->Send(
      "<R 1><W 3 10><R 3><R 8 0 82><W 5 200 0 87><B 29 0 1><B 29 0 0 4 5><V 29 6>"
      "<V 29 1 1>");
  EXPECT_THAT(Replies(9),
              ::testing::ElementsAre("<v 1 3>\n", "<r 3 10>\n", "<v 3 10>\n", "<r 0|82|8 13>\n",
                                     "<r 0|87|5 200>\n", "<r0|0|29 0 1>\n", "<r 4|5|29 0 0>\n",
                                     "<v 29 6>\n", "<v 29 1 1>\n"));
  rig->Stop();
  EXPECT_EQ(decoder->cv(3), 10);
  EXPECT_EQ(decoder->cv(5), 200);
  EXPECT_EQ(decoder->cv(29), 6);
}

// A client's expected value is confirmed in two questions, a verify of it
// and of its complement; a wrong one leads to a reading, bit by bit.
TEST_F(Programming, AVerifyAsksTheExpectedValueFirst) {
  rig->Send("<V 29 6>");
  ASSERT_THAT(Replies(1), ::testing::ElementsAre("<v 29 6>\n"));
  rig->Send("<V 1 4>");
  ASSERT_THAT(Replies(2), ::testing::ElementsAre("<v 29 6>\n", "<v 1 3>\n"));
  rig->Stop();
  std::vector<std::string> asked;
  for (const auto& packet : rig->events()) {
    if (packet.kind != SignalEvent::Kind::kPacket) continue;
    const dcc::ServicePacket service = service_mode_test::ServicePacketOf(packet);
    std::string what;
    if (service.kind == dcc::ServiceKind::kVerifyByte)
      what = "CV " + std::to_string(service.cv) + " = " + std::to_string(service.data);
    if (service.kind == dcc::ServiceKind::kVerifyBit)
      what = "CV " + std::to_string(service.cv) + " bit";
    if (!what.empty() && (asked.empty() || asked.back() != what)) asked.push_back(what);
  }
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[0], "CV 29 = 6");
  EXPECT_EQ(asked[1], "CV 29 = 249");
  EXPECT_EQ(asked[2], "CV 1 = 4");
  EXPECT_EQ(asked[3], "CV 1 bit") << "4 unanswered: CV 1 read";
}

TEST_F(Programming, GivesAndReadsAddressesShortAndLong) {
  rig->Send("<W 1234><R><W 5><R>");
  EXPECT_THAT(Replies(4), ::testing::ElementsAre("<w 1234>\n", "<r 1234>\n", "<w 5>\n", "<r 5>\n"));
  rig->Stop();
  EXPECT_EQ(decoder->cv(17), 192 + (1234 >> 8));
  EXPECT_EQ(decoder->cv(18), 1234 & 0xFF);
  EXPECT_EQ(decoder->cv(1), 5);
  EXPECT_EQ(decoder->cv(29), 6) << "back on the short address";
}

TEST_F(Programming, ASilentDecoderIsAnsweredMinusOne) {
  decoder->answers = false;
  rig->Send("<R 1><W 3 10><R><W 1234><B 29 5 1><V 29 6><R 1 0 82>");
  EXPECT_THAT(Replies(7),
              ::testing::ElementsAre("<v 1 -1>\n", "<r 3 -1>\n", "<r -1>\n", "<w -1>\n",
                                     "<r0|0|29 5 -1>\n", "<v 29 -1>\n", "<r 0|82|1 -1>\n"));
}

// The main signal stops, the power off, for the programming, and comes
// back as it was: the cab's packets again once the answer is out.
TEST_F(Programming, PausesTheMainSignalWithThePowerOffAndBringsItBack) {
  rig->Send("<1><t 3 50 1>");
  const std::string cab3 = PacketText({3, 0x3F, 0x80 | 51});
  const auto isCab3 = [&](const std::string& text) { return text == cab3; };
  ASSERT_TRUE(rig->WaitForPackets(2, isCab3));
  rig->Send("<R 1>", kOther);
  ASSERT_EQ(Replies(3).back(), "<v 1 3>\n");
  ASSERT_TRUE(rig->WaitForPackets(2, isCab3));
  rig->Stop();
  const auto& events = rig->events();
  const auto firstService = std::find_if(events.begin(), events.end(), [](const SignalEvent& e) {
    return e.kind == SignalEvent::Kind::kPacket && e.count >= 20;
  });
  ASSERT_NE(firstService, events.end());
  const auto before = std::find_if(
      std::make_reverse_iterator(firstService), events.rend(), [](const SignalEvent& e) {
        return e.kind == SignalEvent::Kind::kWrite || e.kind == SignalEvent::Kind::kPacket;
      });
  ASSERT_NE(before, events.rend());
  // A start of the run, then the programming track's packets.
  EXPECT_EQ(before->kind, SignalEvent::Kind::kWrite);
  EXPECT_EQ(before->value, 0) << "the main signal paused with the power off";
  const auto lastService = std::find_if(events.rbegin(), events.rend(), [](const SignalEvent& e) {
    return e.kind == SignalEvent::Kind::kPacket && e.count >= 20;
  });
  const auto after = std::find_if(lastService.base(), events.end(), [](const SignalEvent& e) {
    return e.kind == SignalEvent::Kind::kWrite || e.kind == SignalEvent::Kind::kPacket;
  });
  ASSERT_NE(after, events.end());
  EXPECT_EQ(after->kind, SignalEvent::Kind::kWrite);
  EXPECT_EQ(after->value, 0) << "the programming track cut before the main signal comes back";
  EXPECT_EQ(rig->outbox().lines()[2], (Line{kOther, "<v 1 3>\n"})) << "to the asker alone";
  EXPECT_EQ(events.back().value, 0);
}

TEST_F(Programming, OneOperationAtATimeEachInItsTurn) {
  rig->Send("<R 1>", kClient);
  rig->Send("<W 3 7>", kOther);
  rig->Send("<R 3>", kClient);
  EXPECT_THAT(rig->outbox().WaitForLines(3),
              ::testing::ElementsAre(Line{kClient, "<v 1 3>\n"}, Line{kOther, "<r 3 7>\n"},
                                     Line{kClient, "<v 3 7>\n"}));
}

// A machine that spoils every packet: the programming track gives up with
// the track cut, the asker gets -1, and the main signal comes back.
TEST(ProgrammingOnABusyMachine, AnswersMinusOneAndBringsTheMainSignalBack) {
  EngineRig rig(true, [](testing_support::RecordedSignal& signal) {
    signal.spoils = [](long) { return true; };
  });
  rig.Send("<1><t 3 50 1><R 1>");
  EXPECT_EQ(rig.outbox().WaitForLines(3).back(), (Line{kClient, "<v 1 -1>\n"}));
  const std::string cab3 = PacketText({3, 0x3F, 0x80 | 51});
  EXPECT_TRUE(rig.WaitForPackets(2, [&](const std::string& text) { return text == cab3; }));
}

class ProgrammingWithoutSensor : public Programming {
 protected:
  ProgrammingWithoutSensor() : Programming(false) {}
};

TEST_F(ProgrammingWithoutSensor, AnswersMinusOneAndSendsNothing) {
  rig->Send("<R 1><W 3 10>");
  EXPECT_THAT(Replies(2), ::testing::ElementsAre("<v 1 -1>\n", "<r 3 -1>\n"));
  rig->Stop();
  EXPECT_TRUE(rig->PacketTexts().empty());
  EXPECT_EQ(decoder->cv(3), 0);
}

TEST_F(Programming, WritesOnMainAreSentAsTwoIdenticalPacketsAndOnlyWithPower) {
  rig->Send("<w 3 3 10>");
  EXPECT_EQ(Replies(1).back(), "<X>\n") << "the track is off";
  rig->Send("<1><w 3 3 10><b 1234 29 5 1>");
  const std::string byte = PacketText({3, 0b1110'1100, 2, 10});
  const std::string bit = PacketText({196, 210, 0b1110'1000, 28, 0b1111'1101});
  ASSERT_EQ(Replies(2).back(), "<p1>\n");
  ASSERT_TRUE(rig->WaitForPackets(3, [](const std::string& t) { return t.starts_with("1111"); }))
      << "idle packets after the writes";
  rig->Stop();
  const auto texts = rig->PacketTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), byte), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), bit), 2);
  const auto first = std::find(texts.begin(), texts.end(), byte);
  ASSERT_NE(first, texts.end());
  EXPECT_EQ(*(first + 1), byte) << "in a row";
  EXPECT_EQ(rig->outbox().lines().size(), 2u) << "no reply";
  EXPECT_EQ(decoder->cv(3), 0) << "service mode only";
}

}  // namespace
