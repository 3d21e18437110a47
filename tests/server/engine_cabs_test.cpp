// SPDX-License-Identifier: GPL-3.0-or-later
// The cabs the engine drives: their functions, speed steps, refresh in
// turn, and what every client is told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "server/cab_table.h"
#include "server/engine.h"
#include "tests/server/engine_rig.h"

namespace {

using server_test::EngineRig;
using server_test::PacketText;
using Line = server_test::RecordedOutbox::Line;
using ::testing::ElementsAre;

constexpr server::ClientId kClient = 1;
constexpr server::ClientId kEveryone = server_test::RecordedOutbox::kEveryone;

auto Is(const std::string& text) {
  return [text](const std::string& sent) { return sent == text; };
}

std::vector<std::string> Texts(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(EngineCabs, FunctionsGoOutInTheirGroupsAndAreBroadcast) {
  EngineRig rig;
  rig.Send("<1><F 3 0 1><F 3 8 1><F 3 28 1><F 3 8 0><f 3 144><f 3 222 129>");
  EXPECT_THAT(
      Texts(rig.outbox().WaitForLines(7)),
      ElementsAre("<p1>\n", "<l 3 0 128 1>\n", "<l 3 0 128 257>\n", "<l 3 0 128 268435713>\n",
                  "<l 3 0 128 268435457>\n", "<l 3 0 128 268435457>\n", "<l 3 0 128 269492225>\n"));
  // F0 (144 keeps F0 alone in group one), F13 and F20, F28; F5 to F8 off.
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0b1001'0000}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0xDE, 0b1000'0001}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0xDF, 0b1000'0000}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0b1011'0000}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0x3F, 0x80}))));
  rig.Stop();
  for (const auto& text : rig.PacketTexts())
    EXPECT_FALSE(text.starts_with("00000011 10100000")) << "F9 to F12 were never set";
}

TEST(EngineCabs, SpeedSteps28UseTheWindowsPacket) {
  EngineRig rig;
  rig.Send("<1><D SPEED28><t 3 126 1><t 5 1 0>");
  ASSERT_EQ(rig.outbox().WaitForLines(3).size(), 3u);
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0b0111'1111}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({5, 0b0100'0010}))));
  rig.Send("<C SPEED128>");
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0x3F, 0xFF}))))
      << "the cabs driven take the new steps";
}

TEST(EngineCabs, SeveralCabsAreRefreshedInTurn) {
  EngineRig rig;
  rig.Send("<1><t 3 10 1><t 1234 20 0><t 127 30 1>");
  ASSERT_EQ(rig.outbox().WaitForLines(4).size(), 4u);
  const std::vector<std::string> speeds{PacketText({3, 0x3F, 0x80 | 11}),
                                        PacketText({0xC4, 0xD2, 0x3F, 21}),
                                        PacketText({127, 0x3F, 0x80 | 31})};
  ASSERT_TRUE(rig.WaitForPackets(30, [&](const std::string& t) {
    return std::find(speeds.begin(), speeds.end(), t) != speeds.end();
  }));
  rig.Stop();
  const auto texts = rig.PacketTexts();
  std::vector<std::string> order;
  for (const auto& text : texts) {
    if (std::find(speeds.begin(), speeds.end(), text) != speeds.end()) order.push_back(text);
  }
  ASSERT_GE(order.size(), 30u);
  for (std::size_t i = 10; i + 3 <= order.size(); i += 3) {
    const std::set<std::string> round(order.begin() + static_cast<long>(i),
                                      order.begin() + static_cast<long>(i + 3));
    EXPECT_EQ(round.size(), 3u) << "each cab once in every three speed packets, from " << i;
  }
}

TEST(EngineCabs, TwoPacketsToOneDecoderAreFiveMillisecondsApart) {
  EngineRig rig;
  rig.Send("<1><t 3 10 1>");
  ASSERT_TRUE(rig.WaitForPackets(4, Is(PacketText({3, 0x3F, 0x80 | 11}))));
  rig.Stop();
  using Kind = testing_support::SignalEvent::Kind;
  const auto& events = rig.events();
  std::string previous;
  int checked = 0;
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].kind != Kind::kPacket) continue;
    const std::string address = testing_support::CellText(events[i].bytes.front());
    if (address == previous) {
      // 15 zero-bits of 348 µs each, nominally.
      ASSERT_EQ(events[i - 1].kind, Kind::kGap);
      EXPECT_GE(events[i - 1].count, server::TrackSide::kSameDecoderGapZeroBits);
      ++checked;
    }
    previous = address;
  }
  EXPECT_GE(checked, 4);
}

TEST(EngineCabs, AskingACabAnswersItsStateToTheAskerAlone) {
  EngineRig rig;
  rig.Send("<t 3 20 0><F 3 2 1>", 2);
  rig.Send("<t 3><t 4><#>");
  EXPECT_THAT(rig.outbox().WaitForLines(5),
              ElementsAre(Line{kEveryone, "<l 3 0 21 0>\n"}, Line{kEveryone, "<l 3 0 21 4>\n"},
                          Line{kClient, "<l 3 0 21 4>\n"}, Line{kClient, "<l 4 1 128 0>\n"},
                          Line{kClient, "<# 50>\n"}));
}

TEST(EngineCabs, StopAllStopsEveryCabAtOnceAndTellsEveryone) {
  EngineRig rig;
  rig.Send("<1><t 3 50 1><t 4 60 0><!>");
  EXPECT_THAT(Texts(rig.outbox().WaitForLines(5)),
              ElementsAre("<p1>\n", "<l 3 0 179 0>\n", "<l 4 1 61 0>\n", "<l 3 0 129 0>\n",
                          "<l 4 1 1 0>\n"));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({3, 0x3F, 0x81}))));
  EXPECT_TRUE(rig.WaitForPackets(2, Is(PacketText({4, 0x3F, 0x01}))));
  rig.Stop();
  const auto texts = rig.PacketTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), PacketText({0, 0b0100'0001})), texts.end())
      << "the broadcast stop, for decoders no cab drives";
}

TEST(EngineCabs, AForgottenCabIsNoLongerRefreshed) {
  EngineRig rig;
  rig.Send("<1><t 3 50 1><t 4 10 1>");
  ASSERT_EQ(rig.outbox().WaitForLines(3).size(), 3u);
  const std::string cab4 = PacketText({4, 0x3F, 0x80 | 11});
  ASSERT_TRUE(rig.WaitForPackets(2, Is(cab4)));
  rig.Send("<- 3>");
  ASSERT_TRUE(rig.WaitForPackets(4, Is(cab4)));
  std::vector<std::string> after;
  rig.Stop();
  const auto texts = rig.PacketTexts();
  const auto last3 = std::find(texts.rbegin(), texts.rend(), PacketText({3, 0x3F, 0x80 | 51}));
  ASSERT_NE(last3, texts.rend());
  EXPECT_GE(std::count(texts.rbegin(), last3, cab4), 3) << "cab 4 alone after the forgetting";
}

TEST(EngineCabs, AFullTableRefusesANewCab) {
  EngineRig rig;
  std::string commands;
  for (int cab = 1; cab <= server::CabTable::kMostCabs + 1; ++cab)
    commands += "<t " + std::to_string(cab) + " 0 1>";
  rig.Send(commands);
  const auto lines = rig.outbox().WaitForLines(server::CabTable::kMostCabs + 1);
  ASSERT_EQ(lines.size(), server::CabTable::kMostCabs + 1u);
  EXPECT_EQ(lines.back(), (Line{kClient, "<X>\n"}));
  rig.Send("<- 7><t 51 0 1>");
  EXPECT_EQ(rig.outbox().WaitForLines(lines.size() + 1).back(),
            (Line{kEveryone, "<l 51 6 128 0>\n"}))
      << "the freed slot";
}

}  // namespace
