// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "operation/key_state.h"
#include "tests/operation/driving_fixture.h"
#include "track/signal/good_packets.h"

namespace operation_testing {
namespace {

using namespace operation;

// Packets counted from 1 in the order sent: the first speed packet is 1,
// and a tap of F1 after it sends its burst from packet 2 on.
constexpr long kFirstOfBurst = 2;
const std::string kF1On = "packet 18 00000011 10000001 10000010";

class SpoiltInABurst : public DrivingTest {
 protected:
  void SpoilPackets(std::set<long> numbers) {
    signal.spoils = [numbers = std::move(numbers)](long packet) {
      return numbers.contains(packet);
    };
  }
  void TapF1AndEscape() {
    AfterSpeedPacket(1, [this] { keys.Tap(kKeyF1); });
    EscapeFrom(2);
  }
  // The function packets as sent, in runs: ("... spoilt", 1), (kF1On, 40), ...
  std::vector<std::pair<std::string, int>> BurstRuns() const {
    std::vector<std::pair<std::string, int>> runs;
    for (const auto& packet : FunctionPackets()) {
      const std::string text = testing_support::Describe(packet);
      if (runs.empty() || runs.back().first != text) runs.emplace_back(text, 0);
      ++runs.back().second;
    }
    return runs;
  }
};

TEST_F(SpoiltInABurst, EachSpoiltPacketIsSentAgainAndTheRunCountsThemAtItsEnd) {
  // The first speed packet, two packets of the burst (one its very last
  // but one) and nothing after: 3 spoilt in all.
  SpoilPackets({1, kFirstOfBurst, kFirstOfBurst + 98});
  TapF1AndEscape();
  Run();
  const std::vector<std::pair<std::string, int>> expected{
      {kF1On + " spoilt", 1}, {kF1On, 97}, {kF1On + " spoilt", 1}, {kF1On, 3}};
  EXPECT_EQ(BurstRuns(), expected) << "100 good function packets";
  EXPECT_EQ(window.lines,
            (std::vector<std::string>{"vitesse = 0", "fin de la séquence",
                                      "3 paquets partis abîmés (retardés par la machine), 2 "
                                      "renvoyés"}));
  EXPECT_EQ(window.functions[1], "ON");
}

TEST_F(SpoiltInABurst, TheCaptionChangesAfterTheBurstWhereTheGapBegins) {
  TapF1AndEscape();
  Run();
  const auto& entries = journal.entries;
  const auto caption = std::find(entries.begin(), entries.end(), "function F1 ON");
  ASSERT_NE(caption, entries.end());
  ASSERT_GE(caption - entries.begin(), 1);
  EXPECT_EQ(*(caption - 1), kF1On) << "the last packet of the burst";
  ASSERT_NE(caption + 1, entries.end());
  EXPECT_EQ(*(caption + 1), "gap 30");
}

TEST_F(SpoiltInABurst, AsManySpoiltAsTheBurstItselfAreStillMadeGood) {
  std::set<long> spoilt;
  for (long i = 0; i < 100; ++i) spoilt.insert(kFirstOfBurst + 2 * i);
  SpoilPackets(spoilt);
  TapF1AndEscape();
  ASSERT_NO_THROW(Run());
  EXPECT_EQ(FunctionPackets().size(), 200u);
  EXPECT_EQ(window.lines.back(),
            "100 paquets partis abîmés (retardés par la machine), 100 renvoyés");
}

TEST_F(SpoiltInABurst, OneSpoiltPastTheBoundCutsThePowerAndSaysTheMachineCannotKeepUp) {
  // The burst may send 400 packets in all for its 100 good ones.
  std::set<long> spoilt;
  for (long i = 0; i < 301; ++i) spoilt.insert(kFirstOfBurst + i);
  SpoilPackets(spoilt);
  TapF1AndEscape();
  EXPECT_THAT([this] { Run(); },
              testing::ThrowsMessage<track::TimingLost>(testing::AllOf(
                  testing::HasSubstr("Cette machine ne peut pas tenir le rythme du signal DCC"),
                  testing::HasSubstr("rafale de paquets de fonction"),
                  testing::HasSubstr("400 paquets sont partis, mais seulement 99 intacts"),
                  testing::HasSubstr("Le circuit est coupé"))));
  EXPECT_EQ(BurstRuns(),
            (std::vector<std::pair<std::string, int>>{{kF1On + " spoilt", 301}, {kF1On, 99}}));
  EXPECT_EQ(journal.entries.back(),
            "print 301 paquets partis abîmés (retardés par la machine), 300 renvoyés");
  EXPECT_EQ(signal.level(), 0);
}

}  // namespace
}  // namespace operation_testing
