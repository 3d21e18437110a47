#include <gtest/gtest.h>

#include "tests/app/end_to_end_fixture.h"
#include "tests/support/sent_packets.h"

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
    // A packet the layer found spoilt is sent again, at most as many times
    // as the phase's own count.
    EXPECT_LE(runs[i].count, 2 * script[i].count) << runs[i].text;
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

}  // namespace
}  // namespace app_testing
