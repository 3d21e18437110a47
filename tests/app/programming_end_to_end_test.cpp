// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/app/end_to_end_fixture.h"
#include "tests/support/sent_packets.h"
#include "track/decode/decode.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

class ProgrammingEndToEnd : public EndToEndTest {};

TEST_F(ProgrammingEndToEnd, TypingFiveAndClickingProgrammationFollowsTheScript) {
  program->Click("Command1");
  program->TypeInto("Text1", "5");
  program->Click("Command2");
  ASSERT_TRUE(program->WaitForMessageBox(180s)) << "no message at the end of the script";
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile(5));
  program->CloseMessageBox();
  ASSERT_TRUE(ClosesCleanly());

  const auto track = ReadTrack();
  EXPECT_EQ(track.lastLevels, "00");
  EXPECT_EQ(track.powerCuts, 2) << "the cut of the script and the end";
  int damaged = 0;
  const auto runs = testing_support::RunsOf(track.packets, &damaged);
  const std::vector<testing_support::PacketRun> script{
      {"00000011 10000001 10000010", 500}, {"00000011 10000000 10000011", 100},
      {"00000000 00000000 00000000", 200}, {"01111100 00000000 00000101 01111001", 500},
      {"00000000 00000000 00000000", 200}, {"00000101 10000001 10000100", 200},
      {"00000101 10000000 10000101", 100}};
  // A half stretched past the midpoint by the machine damages its packet,
  // and a second one when it falls in a preamble; a few in a hundred at most.
  ASSERT_EQ(runs.size(), script.size()) << "damaged packets: " << damaged;
  int read = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(runs[i].text, script[i].text) << "phase run " << i;
    // A packet the layer found spoilt is sent again: four times the phase's
    // own count at most.
    EXPECT_LE(runs[i].count, 4 * script[i].count) << runs[i].text;
    read += runs[i].count;
  }
  EXPECT_GE(read, 1800 - 2 * damaged);
  EXPECT_LE(damaged, 1800 / 20);
  for (const auto& packet : track.packets) {
    if (packet.afterPowerCut) {
      EXPECT_EQ(packet.zerosBefore, 0) << "nothing before phase 7";
    }
  }
}

// Whether the program has finished an operation that powered the track:
// its trace, written out at the end of every operation, shows packets and
// the track off.
bool TrackRanAndStopped(const std::filesystem::path& trace) {
  try {
    const auto track = testing_support::ReadSentTrack(trace);
    return !track.packets.empty() && track.lastLevels == "00";
  } catch (const std::exception&) {
    return false;
  }
}

// The window's own script spaces its write packets more than 30 ms apart: a
// decoder that leaves service mode 20 ms after the last valid packet, as
// the virtual one does, takes none of them, and the verify that follows,
// made as quendra-cv makes its own, finds it silent at the new address.
TEST(ProgrammingWithAckEndToEnd, TheVerifyFindsThatADecoderThatKeepsTheRuleDidNotTakeTheWrite) {
  SKIP_WITHOUT_X();
  testing_support::TempFolder folder;
  WriteDataFiles(folder);
  testing_support::XvfbServer server("1024x768x24");
  RunningProgram program(server, folder.path(), {"--ack", "ack"});

  program.Click("Command1");
  // Keys given while the decoder is read would be dropped with the rest of
  // what came in while the window was busy.
  for (auto waited = 0ms; waited < 60s && !TrackRanAndStopped(program.trace()); waited += 100ms) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(TrackRanAndStopped(program.trace())) << "the decoder was not read";
  program.TypeInto("Text1", "5");
  program.Click("Command2");
  ASSERT_TRUE(program.WaitForMessageBox(180s)) << "no message at the end of the script";
  program.CloseMessageBox();
  const int status = program.Close();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.errorOutput();

  track::decode::DecodeOptions tolerant;
  tolerant.samplePeriod = track::decode::Microseconds(20);
  int verifiesOfFive = 0;
  int answered = 0;
  std::string seen;  // the service-mode runs, for a failure
  for (const auto& event : track::decode::DecodeEventsOfFile(program.trace(), tolerant)) {
    const auto* run = std::get_if<track::decode::PacketRun>(&event);
    if (run == nullptr || !run->meaning.starts_with("mode service")) continue;
    seen += run->meaning + " x" + std::to_string(run->count) + ", " + std::to_string(run->acks) +
            " acks\n";
    if (run->meaning != "mode service : vérification du CV 1 = 5") continue;
    verifiesOfFive += run->count;
    answered += run->acks;
  }
  EXPECT_GE(verifiesOfFive, 3) << "of the 5 verify packets\n" << seen;
  EXPECT_EQ(answered, 0) << "the decoder kept its address 3\n" << seen;

  // The writes' own spacing, end bit to end bit.
  const std::vector<std::uint8_t> writeFive{0x7C, 0x00, 0x05, 0x79};
  std::vector<long long> writeEnds;
  for (const auto& packet : track::decode::DecodePacketsOfFile(program.trace(), tolerant)) {
    if (packet.ok() &&
        std::vector<std::uint8_t>(packet.bytes().begin(), packet.bytes().end()) == writeFive)
      writeEnds.push_back(packet.end / 1000);
  }
  ASSERT_GE(writeEnds.size(), 400u);
  long long closest = writeEnds[1] - writeEnds[0];
  for (std::size_t i = 1; i < writeEnds.size(); ++i)
    closest = std::min(closest, writeEnds[i] - writeEnds[i - 1]);
  EXPECT_GT(closest, 20'000'000) << "ns between two write packets' ends";
  EXPECT_EQ(testing_support::ReadSentTrack(program.trace()).lastLevels, "00");
}

}  // namespace
}  // namespace app_testing
