// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on a recorded signal: what each command puts on the track,
// and what it answers, to whom.
#include "server/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "quendra_version.h"
#include "system/system_error.h"
#include "tests/server/engine_rig.h"

namespace {

using server_test::EngineRig;
using server_test::PacketText;
using Line = server_test::RecordedOutbox::Line;
using ::testing::ElementsAre;
using testing_support::SignalEvent;

constexpr server::ClientId kClient = 1;
constexpr server::ClientId kEveryone = server_test::RecordedOutbox::kEveryone;

// Cab 3 at speed 50 forward, in 128 steps: 0011 1111, then 1 and 51.
const std::string kCab3At50 = PacketText({3, 0b0011'1111, 0b1011'0011});
const std::string kCab3FunctionsOff = PacketText({3, 0b1000'0000});
const std::string kIdle = PacketText({0xFF, 0});

auto Is(const std::string& text) {
  return [text](const std::string& sent) { return sent == text; };
}

TEST(Engine, StatusAnswersThePowerThenTheIdentityToTheAskerAlone) {
  EngineRig rig;
  rig.Send("<s>");
  const std::string identity =
      "<iDCC-EX V-5.0.0 / Quendra / PC / G-" + std::string(quendra::kVersion) + ">\n";
  EXPECT_THAT(rig.outbox().WaitForLines(2),
              ElementsAre(Line{kClient, "<p0>\n"}, Line{kClient, identity}));
  rig.Stop();
  EXPECT_TRUE(rig.PacketTexts().empty()) << "the track stays off";
}

TEST(Engine, PowerOnIsBroadcastAndKeepsTheTrackAliveWithIdlePackets) {
  EngineRig rig;
  rig.Send("<1>");
  EXPECT_THAT(rig.outbox().WaitForLines(1), ElementsAre(Line{kEveryone, "<p1>\n"}));
  EXPECT_TRUE(rig.WaitForPackets(3, Is(kIdle)));
  rig.Send("<0 MAIN>");
  EXPECT_EQ(rig.outbox().WaitForLines(2).back(), (Line{kEveryone, "<p0 MAIN>\n"}));
  rig.Stop();
  const auto& events = rig.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, SignalEvent::Kind::kWrite);
  EXPECT_EQ(events.back().value, 0) << "the track is cut";
}

TEST(Engine, ThrottleDrivesTheCabAndTellsEveryClient) {
  EngineRig rig;
  rig.Send("<1>");
  rig.Send("<t 3 50 1>", 2);
  EXPECT_THAT(rig.outbox().WaitForLines(2),
              ElementsAre(Line{kEveryone, "<p1>\n"}, Line{kEveryone, "<l 3 0 179 0>\n"}));
  // The refresh sends its speed and its functions again and again.
  EXPECT_TRUE(rig.WaitForPackets(3, Is(kCab3At50)));
  EXPECT_TRUE(rig.WaitForPackets(3, Is(kCab3FunctionsOff)));
  rig.Stop();
  const auto texts = rig.PacketTexts();
  const auto first = std::find(texts.begin(), texts.end(), kCab3At50);
  ASSERT_NE(first, texts.end());
  EXPECT_EQ(std::find_if(first, texts.end(), [](const std::string& t) { return t == kIdle; }),
            texts.end())
      << "no idle packet once a cab is driven";
  EXPECT_EQ(rig.events().back(), testing_support::Write(0)) << "stopping the engine cuts the track";
}

// A port that fails while the main signal runs: the track is cut, every
// client told, and the engine serves on; the power comes back on demand.
TEST(Engine, APortFailureCutsTheTrackAndTellsEveryClient) {
  std::atomic<int> packets = 0;
  EngineRig rig(false, [&](testing_support::RecordedSignal& signal) {
    signal.onEvent = [&](const SignalEvent& event) {
      if (event.kind == SignalEvent::Kind::kPacket && ++packets == 5)
        throw sys::SystemError("/dev/parport0", EIO, "Écriture impossible sur /dev/parport0.");
    };
  });
  rig.Send("<1><t 3 50 1>");
  EXPECT_THAT(rig.outbox().WaitForLines(3),
              ElementsAre(Line{kEveryone, "<p1>\n"}, Line{kEveryone, "<l 3 0 179 0>\n"},
                          Line{kEveryone, "<p0>\n"}));
  rig.Send("<s>");
  EXPECT_EQ(rig.outbox().WaitForLines(5)[3], (Line{kClient, "<p0>\n"}));
  rig.Send("<1>");
  EXPECT_TRUE(rig.WaitForPackets(3, Is(kCab3At50))) << "the cab is still driven";
  rig.Stop();
  const auto& events = rig.events();
  const auto fifth =
      std::find_if(events.begin(), events.end(), [&, n = 0](const SignalEvent& e) mutable {
        return e.kind == SignalEvent::Kind::kPacket && ++n == 5;
      });
  ASSERT_NE(fifth, events.end());
  ASSERT_NE(fifth + 1, events.end());
  EXPECT_EQ((fifth + 1)->kind, SignalEvent::Kind::kWrite);
  EXPECT_EQ((fifth + 1)->value, 0) << "cut at once";
  EXPECT_EQ(events.back().value, 0) << "and at the end";
}

TEST(Engine, CommandsInPiecesAndManyAtOnceAreTakenInOrder) {
  EngineRig rig;
  rig.Send("\r\n <");
  rig.Send("t 3 5");
  rig.Send("0 1>  <1>\n<s><t 3 -1 0>");
  const auto lines = rig.outbox().WaitForLines(5);
  EXPECT_THAT(lines, ElementsAre(Line{kEveryone, "<l 3 0 179 0>\n"}, Line{kEveryone, "<p1>\n"},
                                 Line{kClient, "<p1>\n"}, ::testing::Field(&Line::to, kClient),
                                 Line{kEveryone, "<l 3 0 1 0>\n"}));
}

TEST(Engine, RefusedInputIsAnsweredAndSendsNothing) {
  EngineRig rig;
  rig.Send("<1>");
  ASSERT_EQ(rig.outbox().WaitForLines(1).size(), 1u);
  ASSERT_TRUE(rig.WaitForPackets(2, Is(kIdle)));
  rig.Send("<t 0 50 1><t 10240 50 1><t 3 127 1><F 3 29 1><w 3 1025 1><Z>\x01\x02");
  const auto lines = rig.outbox().WaitForLines(8);
  ASSERT_EQ(lines.size(), 8u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], (Line{kClient, "<X>\n"}));
  ASSERT_TRUE(rig.WaitForPackets(2, Is(kIdle)));
  rig.Stop();
  for (const auto& text : rig.PacketTexts()) EXPECT_EQ(text, kIdle);
}

TEST(Engine, AClientThatLeftLeavesNoPieceOfACommandBehind) {
  EngineRig rig;
  rig.Send("<t 3 5");
  rig.engine().Forget(kClient);
  rig.Send("0 1><1>");
  EXPECT_THAT(rig.outbox().WaitForLines(2),
              ElementsAre(Line{kClient, "<X>\n"}, Line{kEveryone, "<p1>\n"}))
      << "the rest of the old command is stray text to the new client";
}

TEST(Engine, CommandsBeyondThoseThatMayWaitAreRefusedAtOnce) {
  EngineRig rig;
  std::string flood;
  const std::size_t sent = server::Engine::kMostWaiting + 4;
  for (std::size_t i = 0; i < sent; ++i) flood += "<#>";
  rig.Send(flood);
  const auto lines = rig.outbox().WaitForLines(sent);
  ASSERT_EQ(lines.size(), sent);
  const auto refused = std::count(lines.begin(), lines.end(), Line{kClient, "<X>\n"});
  EXPECT_EQ(refused, 4) << "the bytes came in one piece, read while the engine waits";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Line{kClient, "<# 50>\n"}),
            static_cast<long>(sent) - refused);
}

}  // namespace
