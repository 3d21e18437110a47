// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a pseudo-terminal as its serial line, without a power line,
// run as a user would: the bytes the program wrote, read from the other end
// and re-framed at the rate, are what a decoder on the rails takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/end_to_end.h"
#include "tests/app/pty_line.h"
#include "tests/app/running_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;

struct PacketRun {
  std::string text;
  int count = 0;
  bool operator==(const PacketRun&) const = default;
};

void PrintTo(const PacketRun& run, std::ostream* out) { *out << run.text << " x" << run.count; }

// The good packets in runs of identical ones; the bad ones counted in `bad`,
// the first of them described in `firstFault`.
std::vector<PacketRun> RunsOf(const std::vector<track::decode::Packet>& packets, int* bad,
                              std::string* firstFault) {
  std::vector<PacketRun> runs;
  for (const auto& packet : packets) {
    if (!packet.ok()) {
      if ((*bad)++ == 0) *firstFault = track::decode::DescribeFault(packet.fault);
      continue;
    }
    const std::string text = track::decode::FormatBytes(packet.bytes());
    if (runs.empty() || runs.back().text != text) runs.push_back({text, 0});
    ++runs.back().count;
  }
  return runs;
}

class SerialPtyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_X();
    WriteDataFiles(folder);
    server = std::make_unique<testing_support::XvfbServer>("1024x768x24");
    program = std::make_unique<RunningProgram>(
        *server, folder.path(),
        std::vector<std::string>{"--port", "serial:" + line.device(), "--power", "none"});
  }

  // Closes the window, then reads what the line carried.
  std::vector<track::decode::Packet> CloseAndReadTheWire() {
    const int status = program->Close();
    EXPECT_EQ(status, 0) << program->errorOutput();
    return PacketsOnTheWire(line.Stop());
  }

  testing_support::TempFolder folder;
  PtyLine line;
  std::unique_ptr<testing_support::XvfbServer> server;
  std::unique_ptr<RunningProgram> program;
};

// The displayed step of a speed byte 0 1 D S4 S3 S2 S1 S0 (28-step form,
// the intermediate bit in the fourth cell).
int StepOf(std::uint8_t speed) {
  const int value = (speed >> 4 & 1) + ((speed & 0x0f) << 1);
  return value == 0 ? 0 : value - 3;
}

TEST_F(SerialPtyEndToEnd, OperationModeSpeedStepsAndAFunctionBurstAreAllGoodOnTheWire) {
  program->Click("Command16");
  std::this_thread::sleep_for(300ms);
  program->Xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(2s);
  program->Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(300ms);
  program->Xdotool({"key", "o"});
  std::this_thread::sleep_for(1500ms);
  program->Xdotool({"key", "Escape"});
  std::this_thread::sleep_for(300ms);
  const auto packets = CloseAndReadTheWire();

  int bad = 0;
  std::string fault;
  const auto runs = RunsOf(packets, &bad, &fault);
  EXPECT_EQ(bad, 0) << "of " << packets.size() << " packets; the first: " << fault;
  ASSERT_FALSE(runs.empty());
  const std::string functionF0On = "00000011 10010000 10010011";
  int step = -1, bursts = 0, highest = 0;
  for (const auto& run : runs) {
    if (run.text == functionF0On) {
      ++bursts;
      EXPECT_EQ(run.count, 100) << "nothing is spoilt on a line the UART times";
      continue;
    }
    ASSERT_EQ(run.text.substr(0, 9), "00000011 ") << run.text;
    const auto speed = static_cast<std::uint8_t>(std::stoi(run.text.substr(9, 8), nullptr, 2));
    EXPECT_EQ(speed >> 5, 0b011) << "forward: " << run.text;
    if (bursts == 0) {
      EXPECT_EQ(StepOf(speed), step + 1) << "one step at a time: " << run.text;
      step = StepOf(speed);
      highest = step;
    } else {
      EXPECT_EQ(StepOf(speed), highest) << "the speed stays where the button left it";
    }
  }
  EXPECT_EQ(bursts, 1);
  EXPECT_GE(highest, 2) << "two seconds of the button give a few steps";
}

// The whole script, its phases in order with their counts, every packet
// good; the cut of phase 6 leaves the line idle for its second.
TEST_F(SerialPtyEndToEnd, TheAddressProgrammingSendsTheWholeScriptAllGoodOnTheWire) {
  program->Click("Command1");
  program->TypeInto("Text1", "5");
  program->Click("Command2");
  ASSERT_TRUE(program->WaitForMessageBox(180s)) << "no message at the end of the script";
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile(5));
  program->CloseMessageBox();
  const auto packets = CloseAndReadTheWire();

  int bad = 0;
  std::string fault;
  const auto runs = RunsOf(packets, &bad, &fault);
  EXPECT_EQ(bad, 0) << "of " << packets.size() << " packets; the first: " << fault;
  const std::vector<PacketRun> script{
      {"00000011 10000001 10000010", 500}, {"00000011 10000000 10000011", 100},
      {"00000000 00000000 00000000", 200}, {"01111100 00000000 00000101 01111001", 500},
      {"00000000 00000000 00000000", 200}, {"00000101 10000001 10000100", 200},
      {"00000101 10000000 10000101", 100}};
  EXPECT_EQ(runs, script);

  // The cut of phase 6 keeps the line from the decoder for its second.
  const std::string firstAtFive = script[5].text;
  const auto next = std::find_if(packets.begin() + 1, packets.end(), [&](const auto& packet) {
    return track::decode::FormatBytes(packet.bytes()) == firstAtFive;
  });
  ASSERT_NE(next, packets.end());
  const auto cut = next->start - std::prev(next)->end;
  EXPECT_GE(cut, track::decode::Microseconds(1'000'000)) << cut << " ps";
}

}  // namespace
}  // namespace app_testing
