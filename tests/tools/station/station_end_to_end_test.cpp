// SPDX-License-Identifier: GPL-3.0-or-later
// quendra-station run as the user runs it, on the virtual port with the
// virtual decoder heard on ack, driven over the loopback by a client that
// speaks the protocol as its public notes describe it (commands <…>,
// replies <…> a line each, every state change sent to every client), its
// trace read back by quendra-decode and the decoder's status said at the
// end. Every wait is bounded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/line_client.h"
#include "tests/support/sent_packets.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::LineClient;
using testing_support::StationProcess;
using testing_support::TempFolder;
using namespace std::chrono_literals;

// A read or a write on the programming track takes seconds; JMRI waits
// 90 s for one.
constexpr LineClient::Timeout kProgramming{60'000};

// A machine so busy that the station gives up a programming operation (it
// says so on standard error and answers -1) proves nothing about the
// command: it is asked again, a few times at most, and a test whose every
// attempt met it fails and says so.
constexpr int kAttempts = 3;
constexpr std::string_view kTimingLost = "ne peut pas tenir le rythme";

int TimesSaid(const std::string& text, std::string_view what) {
  int times = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++times;
  return times;
}

class StationEndToEnd : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> arguments = {"--virtual", "--ack", "ack"}) {
    arguments.insert(arguments.end(), {"--trace", "t.vcd"});
    station_ = std::make_unique<StationProcess>(folder_.path(), QUENDRA_STATION_PROGRAM, arguments);
  }
  std::unique_ptr<LineClient> Connect() { return std::make_unique<LineClient>(station_->port()); }

  // Ends the station with `trap`: its status, then what it said.
  std::string Stop(int trap = SIGTERM) {
    EXPECT_EQ(station_->Stop(trap), 0) << station_->err();
    return station_->err();
  }

  // Its status says whether every packet was good, which a busy machine
  // may spoil; what it read is what these tests judge.
  std::string Decoded() const {
    const std::string command = "cd " + folder_.path().string() + " && " + QUENDRA_DECODE_PROGRAM +
                                " t.vcd >decoded.txt 2>&1";
    EXPECT_NE(std::system(command.c_str()), -1);
    return folder_.Read("decoded.txt");
  }
  testing_support::SentTrack Sent() const {
    return testing_support::ReadSentTrack(folder_ / "t.vcd");
  }

  // The reply to a command of the programming track.
  std::optional<std::string> Program(LineClient& client, const std::string& command) {
    std::optional<std::string> reply;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      const int lostBefore = TimesSaid(station_->err(), kTimingLost);
      client.Send(command);
      reply = client.ReadLine(kProgramming);
      if (!reply || TimesSaid(station_->err(), kTimingLost) == lostBefore) return reply;
      std::this_thread::sleep_for(1s);
    }
    ADD_FAILURE() << "the machine could not hold the DCC timing in " << kAttempts << " attempts of "
                  << command << ":\n"
                  << station_->err();
    return reply;
  }

  static void PowerOn(LineClient& client) {
    client.Send("<1>");
    ASSERT_TRUE(client.WaitFor("<p1>"));
  }

  TempFolder folder_;
  std::unique_ptr<StationProcess> station_;
};

TEST_F(StationEndToEnd, Cab3ForwardAt50WithF0AndF8ReachesTheDecoderAndTheTrace) {
  Start();
  auto client = Connect();
  client->Send("<s>");
  std::string before;
  ASSERT_TRUE(client->WaitFor("<p0>"));
  const auto identity = client->ReadLine();
  ASSERT_TRUE(identity);
  EXPECT_THAT(*identity, ::testing::MatchesRegex("<iDCC-EX V-5\\.0\\.0 / .* / .* / G-.*>"));
  PowerOn(*client);
  client->Send("<t 1 3 50 1>");
  // speedByte 128 + 1 + 50: forward at 50; functMap bit n is Fn.
  ASSERT_TRUE(client->WaitFor("<l 3 0 179 0>", LineClient::kDefaultTimeout, &before)) << before;
  client->Send("<F 3 0 1>\n<F 3 8 1>\r\n");
  ASSERT_TRUE(client->WaitFor("<l 3 0 179 1>"));
  ASSERT_TRUE(client->WaitFor("<l 3 0 179 257>"));
  client->Send("<#>");  // a round trip, then a few refreshes
  ASSERT_TRUE(client->ReadLine());
  std::this_thread::sleep_for(500ms);

  EXPECT_THAT(Stop(), HasSubstr("loco virtuelle : adresse 3, vitesse 50 sur 126, marche avant, "
                                "F0 F8 allumées"));
  const std::string decoded = Decoded();
  EXPECT_THAT(decoded, HasSubstr("loco 3 : vitesse 50 sur 126, marche avant"));
  EXPECT_THAT(decoded, HasSubstr("loco 3 : fonctions F0 à F4 : F0 allumée"));
  EXPECT_THAT(decoded, HasSubstr("loco 3 : fonctions F5 à F8 : F8 allumée"));
  EXPECT_EQ(Sent().lastLevels.substr(1), "0") << "the trace ends with D1 = 0";
}

TEST_F(StationEndToEnd, TheProgrammingTrackReadsAndWritesCvs) {
  Start();
  auto client = Connect();
  EXPECT_EQ(Program(*client, "<R 1>"), "<v 1 3>") << station_->err();
  EXPECT_EQ(Program(*client, "<W 3 10>"), "<r 3 10>") << station_->err();
  EXPECT_EQ(Program(*client, "<R 3>"), "<v 3 10>") << station_->err();
  Stop();
  EXPECT_THAT(Decoded(), HasSubstr("mode service : écriture du CV 3 = 10"));
}

TEST_F(StationEndToEnd, WithoutAckItSaysSoAndAnswersMinusOne) {
  Start({"--virtual"});
  auto client = Connect();
  client->Send("<R 1>");
  EXPECT_EQ(client->ReadLine(kProgramming), "<v 1 -1>");
  EXPECT_THAT(Stop(), HasSubstr("sans --ack, la voie de programmation n'entend pas les décodeurs "
                                ": chaque lecture ou écriture de CV répondra -1."));
}

TEST_F(StationEndToEnd, ALongAddressGivenOnTheProgrammingTrackIsThenDriven) {
  Start();
  auto client = Connect();
  ASSERT_EQ(Program(*client, "<W 1234>"), "<w 1234>") << station_->err();
  EXPECT_EQ(Program(*client, "<R>"), "<r 1234>") << station_->err();
  PowerOn(*client);
  client->Send("<t 1234 20 0>");
  // speedByte 1 + 20: reverse at 20.
  ASSERT_TRUE(client->WaitFor("<l 1234 0 21 0>"));
  std::this_thread::sleep_for(500ms);
  EXPECT_THAT(Stop(), HasSubstr("loco virtuelle : adresse 1234 (longue), vitesse 20 sur 126, "
                                "marche arrière"));
  // As quendra-cv address 1234 writes it: CV 17 and 18, then CV 29's choice.
  const std::string decoded = Decoded();
  EXPECT_THAT(decoded, HasSubstr("mode service : écriture du CV 17 = 196"));
  EXPECT_THAT(decoded, HasSubstr("mode service : écriture du CV 18 = 210"));
  EXPECT_THAT(decoded, HasSubstr("mode service : écriture du bit 5 du CV 29 = 1"));
  EXPECT_THAT(decoded,
              HasSubstr("loco 1234 (adresse longue) : vitesse 20 sur 126, marche arrière"));
}

TEST_F(StationEndToEnd, TwoClientsSeeEachOthersChanges) {
  Start();
  auto first = Connect();
  auto second = Connect();
  first->Send("<1>");
  EXPECT_TRUE(first->WaitFor("<p1>"));
  EXPECT_TRUE(second->WaitFor("<p1>"));
  second->Send("<t 3 10 1>");
  EXPECT_TRUE(first->WaitFor("<l 3 0 139 0>"));
  EXPECT_TRUE(second->WaitFor("<l 3 0 139 0>"));
  first->Send("<F 3 2 1>");
  EXPECT_TRUE(second->WaitFor("<l 3 0 139 4>"));
  EXPECT_TRUE(first->WaitFor("<l 3 0 139 4>"));
  second->Send("<0>");
  EXPECT_TRUE(first->WaitFor("<p0>"));
  Stop();
}

TEST_F(StationEndToEnd, EachStopTrapCutsThePoweredTrack) {
  for (const int trap : {SIGTERM, SIGINT}) {
    Start();
    auto client = Connect();
    PowerOn(*client);
    client->Send("<t 3 30 1>");
    ASSERT_TRUE(client->WaitFor("<l 3 0 159 0>"));
    EXPECT_THAT(Stop(trap),
                HasSubstr(std::string("arrêt demandé (") +
                          (trap == SIGTERM ? "SIGTERM" : "SIGINT") + ") ; le circuit est coupé."));
    EXPECT_TRUE(client->ClosedWithin(5s));
    const auto sent = Sent();
    EXPECT_EQ(sent.lastLevels.substr(1), "0") << "trap " << trap;
    EXPECT_GT(sent.packets.size(), 0u);
  }
}

// The traps that would end it and are not asked-for stops: the guards cut
// the powered track from their handler, while the engine's thread drives.
// SIGPIPE is ignored, as a server must: a client gone is a failed write.
TEST_F(StationEndToEnd, EveryOtherTrapThatWouldEndItCutsThePoweredTrack) {
  for (const int trap : {SIGUSR1, SIGALRM, SIGQUIT}) {
    Start();
    auto client = Connect();
    PowerOn(*client);
    client->Send("<t 3 30 1>");
    ASSERT_TRUE(client->WaitFor("<l 3 0 159 0>"));
    EXPECT_EQ(station_->Stop(trap), 128 + trap) << "trap " << trap << ": " << station_->err();
    EXPECT_TRUE(client->ClosedWithin(5s));
    const auto sent = Sent();
    EXPECT_EQ(sent.lastLevels.substr(1), "0") << "trap " << trap;
    EXPECT_GT(sent.packets.size(), 0u);
  }
}

TEST_F(StationEndToEnd, BadInputIsAnsweredXAndNothingReachesTheTrack) {
  Start();
  auto client = Connect();
  PowerOn(*client);
  const std::vector<std::string> bad{
      "<t 3 50 1" + std::string(300, ' ') + ">",  // longer than 256 bytes
      std::string("<t 3 \x01\xff 1>", 10),        // binary bytes
      "<Q>",                                      // unknown opcode
      "<t 10240 50 1>",                           // beyond the longest address
      "<t 0 50 1>",
      "<t 3 127 1>",  // beyond speed 126
      "<F 3 29 1>",   // beyond F28
      "<R 1025>",     // beyond CV 1024
      "<W 3 256>",    // beyond a byte
      "<w 3 1 256>",
  };
  for (const std::string& line : bad) {
    client->Send(line);
    EXPECT_EQ(client->ReadLine(), "<X>") << line;
  }
  client->Send("<#>");
  ASSERT_TRUE(client->ReadLine());
  EXPECT_THAT(Stop(), HasSubstr("loco virtuelle : adresse 3, arrêt, marche avant, "
                                "fonctions éteintes"));
  const std::string decoded = Decoded();
  EXPECT_THAT(decoded, HasSubstr("repos"));
  EXPECT_THAT(decoded, Not(HasSubstr("loco ")));
  EXPECT_THAT(decoded, Not(HasSubstr("mode service")));
}

TEST_F(StationEndToEnd, ComingAndGoingAndAClientThatNeverReadsLeaveItServing) {
  Start();
  for (int i = 0; i < 100; ++i) {
    LineClient passing(station_->port());
    if (i % 10 == 0) {
      passing.Send("<s>");
      ASSERT_TRUE(passing.WaitFor("<p0>")) << i;
    }
  }
  auto driver = Connect();
  LineClient sleeper(station_->port(), 4096);
  // Far more replies than its buffers and its queue hold.
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += "<s>";
  bool sleeperHeard = true;  // until the station drops it
  for (int round = 0; round < 10; ++round) {
    try {
      if (sleeperHeard) sleeper.Send(flood);
    } catch (const std::runtime_error&) {
      sleeperHeard = false;
    }
    driver->Send("<#>");
    ASSERT_TRUE(driver->ReadLine()) << "round " << round;
  }
  PowerOn(*driver);
  driver->Send("<t 3 5 1>");
  EXPECT_TRUE(driver->WaitFor("<l 3 0 134 0>"));
  EXPECT_TRUE(sleeper.ClosedWithin(10s)) << "the client that never reads is dropped";
  auto newcomer = Connect();
  newcomer->Send("<s>");
  EXPECT_TRUE(newcomer->WaitFor("<p1>"));
  Stop();
}

}  // namespace
