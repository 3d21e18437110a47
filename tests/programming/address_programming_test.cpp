// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/address_programming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/programming/run_on_recorders.h"

namespace {

using programming_test::Bits;
using programming_test::kAddressFiveFile;
using programming_test::kAddressThreeFile;
using programming_test::Step;
using programming_test::Steps;
using testing_support::SignalEvent;

class AddressProgramming : public programming_test::RunOnRecorders, public ::testing::Test {};

const std::string kF1OnAtThree = "packet 18 00000011 10000001 10000010 + gap 20";
const std::string kF1OffAtThree = "packet 18 00000011 10000000 10000011 + gap 20";
const std::string kReset = "packet 18 00000000 00000000 00000000 + gap 20";
const std::string kWriteFive = "packet 30 01111100 00000000 00000101 01111001 + gap 50";
const std::string kF1OnAtFive = "packet 18 00000101 10000001 10000100 + gap 20";
const std::string kF1OffAtFive = "packet 18 00000101 10000000 10000101 + gap 20";

TEST_F(AddressProgramming, AClockTimedRunNeedsNoFreqTxt) {
  std::filesystem::remove(folder / "freq.txt");
  signal.needsDelayCount = false;
  Program();
  const auto firstPrint =
      std::find_if(journal.entries.begin(), journal.entries.end(),
                   [](const std::string& entry) { return entry.starts_with("print"); });
  ASSERT_NE(firstPrint, journal.entries.end());
  EXPECT_EQ(*firstPrint, "print q1= horloge (demi-bit 57,5 µs)");
  EXPECT_EQ(window.messages, (std::vector<std::string>{"Programmation effectuée"}));
  EXPECT_EQ(signal.packets().size(), 1800u);
}

TEST_F(AddressProgramming, SendsEveryPhaseWithItsPacketsAndCounts) {
  Program();
  const std::vector<Step> expected{
      {"start q1=2300"},
      {kF1OnAtThree, 500},
      {kF1OffAtThree, 100},
      {kReset, 200},
      {kWriteFive, 500},
      {kReset, 200},
      // The power cut, nothing else in it.
      {"write 0 x1000000"},
      {kF1OnAtFive, 200},
      {kF1OffAtFive, 100},
      {"write 0 x1"},
  };
  EXPECT_EQ(Steps(signal.events()), expected);
  EXPECT_EQ(signal.packets().size(), 1800u);
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(AddressProgramming, WritePacketForFiveGoesOutBitForBit) {
  Program();
  const auto& events = signal.events();
  const auto write = std::find_if(events.begin(), events.end(), [](const SignalEvent& event) {
    return event.kind == SignalEvent::Kind::kPacket && event.count == 30;
  });
  ASSERT_NE(write, events.end());
  ASSERT_NE(write + 1, events.end());
  EXPECT_EQ(Bits(*write, *(write + 1)), std::string(30, '1') +
                                            " 0 01111100 0 00000000 0 00000101 0 01111001 1 " +
                                            std::string(50, '0'));
}

TEST_F(AddressProgramming, ShowsEachPhaseInTheTextAreaAndStoresTheAddressAtPhaseFive) {
  window.lines = {"vitesse = 4"};
  std::map<int, std::vector<std::string>> shown;
  std::map<int, std::string> stored;
  AtEachPhase([&](int phase) {
    shown[phase] = window.lines;
    stored[phase] = folder.Read("loco1.txt");
  });
  Program();

  const std::map<int, std::vector<std::string>> expected{
      {1, {"vitesse = 4", "q1= 2300", "adresse= 5", "paquets F1 on"}},
      {2, {"paquets F1 off"}},
      {3, {"paquets F1 off"}},
      {4, {"paquets de service"}},
      {5, {"paquets de service"}},
      {6, {"coupure du circuit"}},
      {7, {"paquets F1 on"}},
      {8, {"paquets F1 off"}},
      {9, {"paquets F1 off", "fin de la programmation"}},
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(window.lines, expected.at(9));
  // Stored while phase 5 sends, in place before phase 6 reads it back.
  for (const int phase : {1, 2, 3, 4}) EXPECT_EQ(stored[phase], kAddressThreeFile) << phase;
  for (const int phase : {6, 7, 8, 9}) EXPECT_EQ(stored[phase], kAddressFiveFile) << phase;
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
  EXPECT_EQ(folder.Read("freq.txt"), programming_test::kDelayCountFile);
}

TEST_F(AddressProgramming, LastPhasesAddressTheDecoderThroughTheFileReadBack) {
  AfterAddressStored([&] { folder.Write("loco1.txt", "0\n0\n0\n0\n1\n0\n0\n1\n"); });
  Program();
  const auto steps = Steps(signal.events());
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[7], (Step{"packet 18 00001001 10000001 10001000 + gap 20", 200}));
  EXPECT_EQ(steps[8], (Step{"packet 18 00001001 10000000 10001001 + gap 20", 100}));
}

TEST_F(AddressProgramming, CutsThePowerBeforeTheMessageAndHidesTheControlsAfterIt) {
  bool shownWhileOpen = false;
  window.onMessage = [&](std::string_view) {
    shownWhileOpen = window.programmingControlsShown && signal.level() == 0;
  };
  Program();
  const std::vector<std::string> end(journal.entries.end() - 5, journal.entries.end());
  EXPECT_EQ(end, (std::vector<std::string>{"gap 20", "print fin de la programmation", "write 0 x1",
                                           "message Programmation effectuée", "hide programming"}));
  EXPECT_TRUE(shownWhileOpen);
  EXPECT_EQ(window.messages, (std::vector<std::string>{"Programmation effectuée"}));
}

// A typed address, what the write packets carry for it, and the file after.
struct AcceptedEntry {
  const char* text;
  const char* line;
  const char* dataCells;
  const char* checkCells;
  const char* file;
};

void PrintTo(const AcceptedEntry& entry, std::ostream* out) { *out << '"' << entry.text << '"'; }

class AcceptsNewAddress : public programming_test::RunOnRecorders,
                          public ::testing::TestWithParam<AcceptedEntry> {};

TEST_P(AcceptsNewAddress, WritesItIntoCvOneAndIntoTheFile) {
  const AcceptedEntry& entry = GetParam();
  window.newAddressText = entry.text;
  Program();
  const auto steps = Steps(signal.events());
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[4], (Step{std::string("packet 30 01111100 00000000 ") + entry.dataCells + " " +
                                entry.checkCells + " + gap 50",
                            500}));
  EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), std::string("print ") + entry.line),
            window.calls.end());
  EXPECT_EQ(folder.Read("loco1.txt"), entry.file);
  EXPECT_EQ(signal.packets().size(), 1800u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AcceptsNewAddress,
    ::testing::Values(AcceptedEntry{"5", "adresse= 5", "00000101", "01111001", kAddressFiveFile},
                      AcceptedEntry{"15", "adresse= 15", "00001111", "01110011",
                                    "0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n1\r\n1\r\n"},
                      AcceptedEntry{"1", "adresse= 1", "00000001", "01111101",
                                    "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n"},
                      AcceptedEntry{" 7.5 ", "adresse= 8", "00001000", "01110100",
                                    "0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"},
                      AcceptedEntry{"6.5", "adresse= 6", "00000110", "01111010",
                                    "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n"},
                      AcceptedEntry{"3", "adresse= 3", "00000011", "01111111", kAddressThreeFile}));

TEST_F(AddressProgramming, SendsStoredCellsOtherThanZeroAndOneAsTheyAre) {
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n2\r\n-1\r\n0\r\n1\r\n");
  Program();
  // The error byte combines the whole values: 2 and -1 against 0 stay 2
  // and -1, and go out as one-bits like the cells they come from.
  const auto first = signal.packets().front();
  EXPECT_EQ(first.bytes[0], (dcc::BitCells{0, 0, 0, 0, 2, -1, 0, 1}));
  EXPECT_EQ(first.bytes[2], (dcc::BitCells{1, 0, 0, 0, 2, -1, 0, 0}));
}

}  // namespace
