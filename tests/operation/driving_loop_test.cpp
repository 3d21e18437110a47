// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "operation/key_state.h"
#include "system/file_error.h"
#include "tests/operation/driving_fixture.h"

namespace operation_testing {
namespace {

using namespace operation;
using testing_support::Cells;

const std::string kStopForward = "01100000";
const std::string kStopReverse = "01000000";
const std::string kStep1 = "01100010";
const std::string kStep2 = "01110010";

TEST_F(DrivingTest, EscapeHeldAtStartSendsOneStopPacketThenCutsThePower) {
  EscapeFrom(0);
  Run();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{
                                 "clear",
                                 "print q1= 2300",
                                 "address 3",
                                 "start q1=2300",
                                 "direction MAV",
                                 "clear",
                                 "print vitesse = 0",
                                 "level 0",
                                 "gap 30",
                                 "packet 18 00000011 01100000 01100011",
                                 "print fin de la séquence",
                                 "write 0 x1",
                             }));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 0", "fin de la séquence"}));
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(DrivingTest, AClockTimedRunNeedsNoFreqTxtAndSaysSo) {
  std::filesystem::remove(folder / "freq.txt");
  signal.needsDelayCount = false;
  EscapeFrom(0);
  Run();
  const std::vector<std::string> start(journal.entries.begin(), journal.entries.begin() + 4);
  EXPECT_EQ(start, (std::vector<std::string>{"clear", "print q1= horloge (demi-bit 57,5 µs)",
                                             "address 3", "start q1=0"}));
  EXPECT_EQ(signal.packets().size(), 1u);
}

// The window that catches the error cuts the track; the loop must not send
// one more bit without anyone able to stop it.
TEST_F(DrivingTest, KeysThatCanNoLongerBeReadEndTheRunAfterThatPacket) {
  AfterSpeedPacket(5, [this] { keys.LoseConnection(); });
  EXPECT_THROW(Run(), KeyStateError);
  EXPECT_EQ(SpeedPackets().size(), 5u);
  ASSERT_FALSE(signal.events().empty());
  EXPECT_EQ(signal.events().back().kind, SignalEvent::Kind::kPacket) << "nothing after the packet";
  EXPECT_TRUE(CallsStartingWith("print fin").empty());
}

TEST_F(DrivingTest, PassAsksTheKeysInTheirFixedOrder) {
  EscapeFrom(0);
  Run();
  EXPECT_EQ(keys.queries(), (std::vector<int>{kKeyLeftButton, kKeyRightButton, kKeyO, kKeyF1,
                                              kKeyF2, kKeyA, kKeyR, kKeyEscape}));
}

TEST_F(DrivingTest, StartLeavesTheFunctionIndicatorsAlone) {
  window.functions[0] = "ON";
  EscapeFrom(0);
  Run();
  EXPECT_TRUE(CallsStartingWith("function").empty());
  EXPECT_EQ(window.functions[0], "ON");
  EXPECT_TRUE(FunctionPackets().empty());
}

// A held button acts at the end of pass 31, 62, 93...: the counter must pass
// 30 first. With both held only the left one acts.
class HeldButtons : public DrivingTest, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(HeldButtons, StepUpOnceEvery31Passes) {
  for (const int button : GetParam()) keys.Hold(button);
  AfterSpeedPacket(93, [this] {
    for (const int button : GetParam()) keys.Release(button);
    keys.Hold(kKeyEscape);
  });
  Run();
  EXPECT_EQ(SpeedCellRuns(), (CellRuns{{kStopForward, 31}, {kStep1, 31}, {kStep2, 31}}));
  EXPECT_EQ(window.lines,
            (std::vector<std::string>{"vitesse = 2", "0 1 1 1 0 0 1 0", "fin de la séquence"}));
  EXPECT_EQ(window.level, 2);
}

INSTANTIATE_TEST_SUITE_P(LeftAlone, HeldButtons,
                         ::testing::Values(std::vector<int>{kKeyLeftButton}));
INSTANTIATE_TEST_SUITE_P(BothButtons, HeldButtons,
                         ::testing::Values(std::vector<int>{kKeyLeftButton, kKeyRightButton}));

// A press in the pass where the counter reaches 30 is asked for and dropped;
// one pass later it acts.
struct TapCase {
  int button;
  long pass;
  CellRuns sent;
};

class TappedButton : public DrivingTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TappedButton, ActsOnlyOnceTheCounterPassed30) {
  AfterSpeedPacket(5, [this] { keys.Tap(GetParam().button); });
  AfterSpeedPacket(GetParam().pass, [this] { keys.Tap(GetParam().button); });
  EscapeFrom(40);
  Run();
  EXPECT_EQ(SpeedCellRuns(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TappedButton,
    ::testing::Values(TapCase{kKeyLeftButton, 30, {{kStopForward, 40}}},
                      TapCase{kKeyLeftButton, 31, {{kStopForward, 31}, {kStep1, 9}}},
                      TapCase{kKeyRightButton, 30, {{kStopForward, 40}}}));

TEST_F(DrivingTest, StepDownAtStopStillRestartsTheCounterAndRewritesTheText) {
  keys.Hold(kKeyRightButton);
  AfterSpeedPacket(32, [this] {
    keys.Release(kKeyRightButton);
    keys.Hold(kKeyLeftButton);
  });
  EscapeFrom(62);
  Run();
  // Had the step down at stop left the counter alone, the left button would
  // have acted in pass 32.
  EXPECT_EQ(SpeedCellRuns(), (CellRuns{{kStopForward, 62}, {kStep1, 1}}));
  EXPECT_EQ(SpeedLines(), (std::vector<std::string>{"vitesse = 0", "vitesse = 0", "vitesse = 1"}));
  EXPECT_EQ(CallsStartingWith("print 0 1 1 0 0 0 0 0").size(), 1u);
}

struct DirectionCase {
  int key;
  const char* caption;
  CellRuns sent;
};

class HeldDirectionKey : public DrivingTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(HeldDirectionKey, EntersTheDirectionEveryPassAndHoldsOffEscape) {
  keys.Hold(kKeyLeftButton);
  keys.Hold(GetParam().key);
  EscapeFrom(0);
  AfterSpeedPacket(50, [this] { keys.Release(GetParam().key); });
  Run();
  // The left button, held all along, never gets its 31 passes.
  EXPECT_EQ(SpeedCellRuns(), GetParam().sent);
  EXPECT_EQ(CallsStartingWith("direction").size(), 50u);
  EXPECT_EQ(window.direction, GetParam().caption);
  EXPECT_EQ(SpeedLines(), std::vector<std::string>(50, "vitesse = 0"));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vitesse = 0", "fin de la séquence"}));
  EXPECT_EQ(window.level, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldDirectionKey,
    ::testing::Values(DirectionCase{kKeyA, "MAV", {{kStopForward, 50}}},
                      DirectionCase{kKeyR, "MAR", {{kStopForward, 1}, {kStopReverse, 49}}}));

TEST_F(DrivingTest, TapIsKeptForTheNextPassThatAsksForIt) {
  // O fires in pass 3 and ends it before Escape is asked; the Escape tap
  // waits for pass 4.
  AfterSpeedPacket(3, [this] {
    keys.Tap(kKeyO);
    keys.Tap(kKeyEscape);
  });
  Run();
  EXPECT_EQ(SpeedPackets().size(), 4u);
  EXPECT_EQ(FunctionPackets().size(), 100u);
}

TEST_F(DrivingTest, AddressCellsAreSentWholeWhileTheCaptionShowsTheLowFour) {
  WriteAddress(Cells("10000011"));
  EscapeFrom(0);
  Run();
  EXPECT_EQ(window.address, 3);
  EXPECT_EQ(Described(signal.packets()),
            (std::vector<std::string>{"packet 18 10000011 01100000 11100011"}));
}

TEST_F(DrivingTest, AddressCellsBeyondOneGoOutAsOneBitsAndSpoilTheErrorByte) {
  WriteAddress({0, 0, 0, 0, 2, 4, 8, 16});
  AfterSpeedPacket(31, [this] { keys.Tap(kKeyLeftButton); });
  EscapeFrom(32);
  Run();
  EXPECT_EQ(window.address, 64);
  const auto packet = SpeedPackets().back();
  EXPECT_EQ(TrackBits(packet.bytes[0]), "00001111");
  EXPECT_EQ(TrackBits(packet.bytes[1]), kStep1);
  EXPECT_EQ(packet.bytes[2], (dcc::BitCells{0, 1, 1, 0, 2, 4, 9, 16}));
  EXPECT_EQ(TrackBits(packet.bytes[2]), "01101111");
}

TEST_F(DrivingTest, PacingStillWorksAfterARunLongerThanTheCounterCouldCount) {
  AfterSpeedPacket(40'000, [this] { keys.Tap(kKeyLeftButton); });
  EscapeFrom(40'001);
  Run();
  EXPECT_EQ(SpeedCellRuns(), (CellRuns{{kStopForward, 40'000}, {kStep1, 1}}));
}

TEST_F(DrivingTest, EndWritesZeroAfterItsLineAsTheLastThing) {
  AfterSpeedPacket(2, [this] { keys.Tap(kKeyF2); });
  EscapeFrom(3);
  Run();
  ASSERT_GE(journal.entries.size(), 3u);
  EXPECT_EQ(std::vector(journal.entries.end() - 3, journal.entries.end()),
            (std::vector<std::string>{"packet 18 00000011 01100000 01100011",
                                      "print fin de la séquence", "write 0 x1"}));
}

struct BadFiles {
  const char* name;
  const char* freq;  // nullptr: missing
  const char* loco;
  const char* namedFile;
};

void PrintTo(const BadFiles& files, std::ostream* out) { *out << files.name; }

class BadDataFile : public DrivingTest, public ::testing::WithParamInterface<BadFiles> {};

TEST_P(BadDataFile, EndsTheRunBeforeAnyBitWithTheFilesError) {
  std::filesystem::remove(folder / "freq.txt");
  std::filesystem::remove(folder / "loco1.txt");
  if (GetParam().freq) folder.Write("freq.txt", GetParam().freq);
  if (GetParam().loco) folder.Write("loco1.txt", GetParam().loco);
  keys.Hold(kKeyEscape);
  EXPECT_THAT([this] { Run(); },
              testing::ThrowsMessage<sys::FileError>(testing::HasSubstr(GetParam().namedFile)));
  EXPECT_TRUE(signal.events().empty());
  EXPECT_TRUE(keys.queries().empty());
}

constexpr const char* kAddress3 = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadDataFile,
    ::testing::Values(BadFiles{"FreqMissing", nullptr, kAddress3, "freq.txt"},
                      BadFiles{"FreqNotANumber", "vite\r\n", kAddress3, "freq.txt"},
                      BadFiles{"FreqEmpty", "", kAddress3, "freq.txt"},
                      BadFiles{"LocoMissing", "2300\r\n", nullptr, "loco1.txt"},
                      BadFiles{"LocoShort", "2300\r\n", "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n",
                               "loco1.txt"},
                      BadFiles{"LocoCellNotANumber", "2300\r\n",
                               "0\r\nx\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n", "loco1.txt"},
                      BadFiles{"LocoAddressBeyond16Bits", "2300\r\n",
                               "0\r\n0\r\n0\r\n0\r\n30000\r\n0\r\n0\r\n0\r\n", "loco1.txt"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace operation_testing
