// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "store/data_files.h"
#include "tests/programming/run_on_recorders.h"
#include "track/signal/good_packets.h"

namespace {

using programming_test::kAddressFiveFile;
using programming_test::Step;
using programming_test::Steps;

const std::string kF1OnAtThree = "packet 18 00000011 10000001 10000010";
const std::string kF1OffAtThree = "packet 18 00000011 10000000 10000011";
const std::string kReset = "packet 18 00000000 00000000 00000000";
const std::string kWriteFive = "packet 30 01111100 00000000 00000101 01111001";
const std::string kF1OnAtFive = "packet 18 00000101 10000001 10000100";
const std::string kF1OffAtFive = "packet 18 00000101 10000000 10000101";
const std::string kGap20 = " + gap 20";
const std::string kGap50 = " + gap 50";

// The whole run's steps with the steps of one phase (1 to 8, not 6) given.
std::vector<Step> RunWith(int phase, std::vector<Step> phaseSteps) {
  std::vector<std::vector<Step>> phases{
      {{kF1OnAtThree + kGap20, 500}}, {{kF1OffAtThree + kGap20, 100}}, {{kReset + kGap20, 200}},
      {{kWriteFive + kGap50, 500}},   {{kReset + kGap20, 200}},        {{"write 0 x1000000"}},
      {{kF1OnAtFive + kGap20, 200}},  {{kF1OffAtFive + kGap20, 100}}};
  phases[static_cast<std::size_t>(phase - 1)] = std::move(phaseSteps);
  std::vector<Step> steps{{"start q1=2300"}};
  for (const auto& some : phases) steps.insert(steps.end(), some.begin(), some.end());
  steps.push_back({"write 0 x1"});
  return steps;
}

std::set<long> Numbers(long first, long count) {
  std::set<long> numbers;
  for (long i = 0; i < count; ++i) numbers.insert(first + i);
  return numbers;
}

struct SpoiltCase {
  const char* name;
  int phase;
  std::set<long> spoilt;  // packet numbers in the whole run, from 1
  std::vector<Step> phaseSteps;
  const char* line;  // the last line of the text area
};

void PrintTo(const SpoiltCase& test, std::ostream* out) { *out << test.name; }

class SpoiltInAPhase : public programming_test::RunOnRecorders,
                       public ::testing::TestWithParam<SpoiltCase> {};

TEST_P(SpoiltInAPhase, DeliversItsCountOfGoodPacketsAndSaysHowManyWereSpoilt) {
  const SpoiltCase& test = GetParam();
  signal.spoils = [&](long packet) { return test.spoilt.contains(packet); };
  Program();
  EXPECT_EQ(Steps(signal.events()), RunWith(test.phase, test.phaseSteps));
  EXPECT_EQ(window.lines.back(), test.line);
  EXPECT_EQ(window.messages, (std::vector<std::string>{"Programmation effectuée"}));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
}

// Phases begin at packets 1, 501, 601, 801, 1301, 1501 and 1701.
INSTANTIATE_TEST_SUITE_P(
    Phases, SpoiltInAPhase,
    ::testing::Values(
        SpoiltCase{"FirstPacketOfTheRun",
                   1,
                   {1},
                   {{kF1OnAtThree + " spoilt" + kGap20}, {kF1OnAtThree + kGap20, 500}},
                   "1 paquet parti abîmé (retardé par la machine), renvoyé"},
        SpoiltCase{"AsManyAsThePhaseItself",
                   2,
                   Numbers(501, 100),
                   {{kF1OffAtThree + " spoilt" + kGap20, 100}, {kF1OffAtThree + kGap20, 100}},
                   "100 paquets partis abîmés (retardés par la machine), 100 renvoyés"},
        SpoiltCase{"ThreeTimesThePhaseTheMostItMaySendAgain",
                   2,
                   Numbers(501, 300),
                   {{kF1OffAtThree + " spoilt" + kGap20, 300}, {kF1OffAtThree + kGap20, 100}},
                   "300 paquets partis abîmés (retardés par la machine), 300 renvoyés"},
        SpoiltCase{"TwoApartInTheWritePackets",
                   4,
                   {801, 900},
                   {{kWriteFive + " spoilt" + kGap50},
                    {kWriteFive + kGap50, 98},
                    {kWriteFive + " spoilt" + kGap50},
                    {kWriteFive + kGap50, 402}},
                   "2 paquets partis abîmés (retardés par la machine), 2 renvoyés"},
        SpoiltCase{"WhileTheAddressIsStored",
                   5,
                   Numbers(1301, 50),
                   {{kReset + " spoilt" + kGap20, 50}, {kReset + kGap20, 200}},
                   "50 paquets partis abîmés (retardés par la machine), 50 renvoyés"},
        SpoiltCase{"LastPacketOfTheRun",
                   8,
                   {1800},
                   {{kF1OffAtFive + kGap20, 99},
                    {kF1OffAtFive + " spoilt" + kGap20},
                    {kF1OffAtFive + kGap20}},
                   "1 paquet parti abîmé (retardé par la machine), renvoyé"}),
    [](const auto& test) { return test.param.name; });

TEST(SpoiltPastTheBound, StopsThePhaseCutsThePowerAndSaysTheMachineCannotKeepUp) {
  programming_test::RunOnRecorders run;
  // Phase 3 sends 200 reset packets and may send 800 in all: 601 spoilt
  // leave it one short.
  run.signal.spoils = [](long packet) { return packet > 600 && packet <= 1201; };
  EXPECT_THAT(
      [&] { run.Program(); },
      testing::ThrowsMessage<track::TimingLost>(testing::AllOf(
          testing::HasSubstr("Cette machine ne peut pas tenir le rythme du signal DCC"),
          testing::HasSubstr("« réinitialisation du décodeur »"),
          testing::HasSubstr("800 paquets sont partis, mais seulement 199 intacts"),
          testing::HasSubstr("il en fallait 200"), testing::HasSubstr("Le circuit est coupé"))));
  const auto steps = Steps(run.signal.events());
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[steps.size() - 3], (Step{kReset + " spoilt" + kGap20, 601}));
  EXPECT_EQ(steps[steps.size() - 2], (Step{kReset + kGap20, 199}));
  EXPECT_EQ(steps.back(), (Step{"write 0 x1"}));
  EXPECT_EQ(run.window.lines.back(),
            "601 paquets partis abîmés (retardés par la machine), 600 renvoyés");
  EXPECT_TRUE(run.window.messages.empty());
  EXPECT_EQ(run.folder.Read("loco1.txt"), programming_test::kAddressThreeFile)
      << "stopped before the address was stored";
}

}  // namespace
