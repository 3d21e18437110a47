// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on the program's own track, the virtual port with its
// decoder and the current sensor, at real speed: what the decoder does,
// what the programming track answers, what the trace holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "server/engine.h"
#include "store/data_files.h"
#include "tests/server/engine_rig.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "track/station.h"

namespace {

using server_test::PacketText;
using server_test::RecordedOutbox;
using Line = RecordedOutbox::Line;

constexpr server::ClientId kClient = 1;
// A read of a CV asks some ten questions; a machine under load sends some
// packets again.
constexpr auto kProgrammingPatience = std::chrono::seconds(120);
// Time for the refresh to reach the decoder, many times over.
constexpr auto kRefreshTime = std::chrono::seconds(1);

class EngineOnVirtualTrack : public ::testing::Test {
 protected:
  EngineOnVirtualTrack() {
    track::TrackOptions options;
    options.port.kind = track::PortChoice::Kind::kVirtual;
    options.ack = track::AckLine{};
    options.trace = folder / "t.vcd";
    station.emplace(options, track::StationEnds{}, store::RefuseTraceOverDataFile);
    engine.emplace(
        server::EngineTrack{station->signal(), station->listening(), station->answerLimits()},
        outbox);
  }

  // Sends the command and waits for its replies, `count` lines.
  std::string Ask(std::string_view command, std::size_t count = 1) {
    const std::size_t before = outbox.lines().size();
    engine->Take(kClient, command);
    const auto lines = outbox.WaitForLines(before + count, kProgrammingPatience);
    std::string replies;
    for (std::size_t i = before; i < lines.size(); ++i) replies += lines[i].text;
    return replies;
  }

  testing_support::TempFolder folder;
  RecordedOutbox outbox;
  std::optional<track::Station> station;
  std::optional<server::Engine> engine;
};

TEST_F(EngineOnVirtualTrack, DrivesProgramsAndDrivesTheNewAddress) {
  EXPECT_EQ(Ask("<1>"), "<p1>\n");
  EXPECT_EQ(Ask("<t 3 50 1>"), "<l 3 0 179 0>\n");
  EXPECT_EQ(Ask("<F 3 0 1>"), "<l 3 0 179 1>\n");
  EXPECT_EQ(Ask("<F 3 8 1>"), "<l 3 0 179 257>\n");
  std::this_thread::sleep_for(kRefreshTime);

  EXPECT_EQ(Ask("<R 1>"), "<v 1 3>\n");
  EXPECT_EQ(Ask("<W 3 10>"), "<r 3 10>\n");
  EXPECT_EQ(Ask("<R 3>"), "<v 3 10>\n");
  EXPECT_EQ(Ask("<W 1234>"), "<w 1234>\n");
  EXPECT_EQ(Ask("<R>"), "<r 1234>\n");
  EXPECT_EQ(Ask("<t 1234 20 0>"), "<l 1234 1 21 0>\n");
  std::this_thread::sleep_for(kRefreshTime);
  engine.reset();

  const auto& state = station->virtualPort()->decoder().state();
  EXPECT_EQ(state.address, 1234);
  EXPECT_EQ(state.speedStep, 20);
  EXPECT_EQ(state.topStep, 126);
  EXPECT_FALSE(state.forward);
  EXPECT_TRUE(state.functions[8]) << "set for cab 3, and kept by the decoder";
  EXPECT_FALSE(state.functions[0]) << "cab 1234's own group one has F0 off";

  station->port().Release();
  const auto sent = testing_support::ReadSentTrack(folder / "t.vcd");
  EXPECT_EQ(sent.lastLevels, "00") << "the track is cut at the end";
  const auto sentOnce = [&](const std::string& text) {
    return std::any_of(sent.packets.begin(), sent.packets.end(),
                       [&](const auto& packet) { return packet.Text() == text; });
  };
  EXPECT_TRUE(sentOnce(PacketText({3, 0x3F, 0x80 | 51}))) << "cab 3 forward at 50";
  EXPECT_TRUE(sentOnce(PacketText({3, 0b1001'0000}))) << "F0";
  EXPECT_TRUE(sentOnce(PacketText({3, 0b1011'1000}))) << "F8";
  EXPECT_TRUE(sentOnce(PacketText({0xC4, 0xD2, 0x3F, 21}))) << "cab 1234 in reverse at 20";
}

TEST_F(EngineOnVirtualTrack, AProgrammingCommandBringsTheMainSignalBackAsItWas) {
  EXPECT_EQ(Ask("<R 8>"), "<v 8 13>\n");
  EXPECT_THAT(Ask("<s>", 2), ::testing::StartsWith("<p0>\n<iDCC-EX")) << "off before, off after";
  EXPECT_EQ(Ask("<1>"), "<p1>\n");
  EXPECT_EQ(Ask("<t 3 10 1>"), "<l 3 0 139 0>\n");
  EXPECT_EQ(Ask("<V 29 6>"), "<v 29 6>\n");
  EXPECT_EQ(Ask("<V 29 5 1>"), "<v 29 5 0>\n");
  EXPECT_EQ(Ask("<B 29 5 1>"), "<r0|0|29 5 1>\n");
  EXPECT_EQ(Ask("<B 29 5 0 4 5>"), "<r 4|5|29 5 0>\n");
  std::this_thread::sleep_for(kRefreshTime);
  engine.reset();
  const auto& state = station->virtualPort()->decoder().state();
  EXPECT_EQ(state.address, 3);
  EXPECT_EQ(state.speedStep, 10) << "driven again after the programming";
}

}  // namespace
