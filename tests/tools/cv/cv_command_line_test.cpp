// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"
#include "tools/cv/cv_command.h"

namespace {

using tools::CvStep;
using Kind = tools::CvStep::Kind;

tools::CvCommandLine Parse(std::vector<std::string_view> arguments) {
  return tools::ParseCvCommandLine(arguments);
}

CvStep Read(int cv) { return {Kind::kRead, cv}; }
CvStep Write(int cv, std::uint8_t value) { return {Kind::kWrite, cv, value}; }
CvStep Address(int address) {
  CvStep step{Kind::kAddress};
  step.address = address;
  return step;
}

}  // namespace

namespace tools {
void PrintTo(const CvStep& step, std::ostream* out) {
  *out << static_cast<int>(step.kind) << ":" << step.cv << "=" << int{step.value} << "@"
       << step.address;
}
}  // namespace tools

namespace {

TEST(CvCommandLine, TakesCommandsInOrderWithTheOptionsAnywhere) {
  const auto line = Parse({"--virtual", "--ack", "ack", "write", "29=34", "1=5", "read", "29",
                           "1024", "--json", "address", "1234", "dump", "read", "8"});
  EXPECT_EQ(line.action, tools::CvCommandLine::Action::kRun);
  EXPECT_EQ(line.steps, (std::vector<CvStep>{Write(29, 34),
                                             Write(1, 5),
                                             Read(29),
                                             Read(1024),
                                             Address(1234),
                                             {Kind::kDump},
                                             Read(8)}));
  EXPECT_TRUE(line.json);
  EXPECT_EQ(line.track.port.kind, track::PortChoice::Kind::kVirtual);
  EXPECT_EQ(line.track.ack, (track::AckLine{track::StatusLine::kAck, false}));
}

TEST(CvCommandLine, AnAnswerLasts4To8MsUnlessAckMaxRaisesIt) {
  const auto plain = Parse({"--ack", "!busy", "read", "1"});
  EXPECT_EQ(plain.track.answerLimits.shortest, 4 * track::kMillisecond);
  EXPECT_EQ(plain.track.answerLimits.longest, 8 * track::kMillisecond);
  EXPECT_EQ(Parse({"--ack", "ack", "--ack-max", "20", "read", "1"}).track.answerLimits.longest,
            20 * track::kMillisecond);
  EXPECT_EQ(Parse({"--ack=ack", "--ack-max=12", "dump"}).track.answerLimits.longest,
            12 * track::kMillisecond);
}

TEST(CvCommandLine, HelpAndVersionNeedNothingElse) {
  EXPECT_EQ(Parse({"--help"}).action, tools::CvCommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"read", "--version"}).action, tools::CvCommandLine::Action::kVersion);
  const std::string usage = tools::CvUsageText();
  for (const char* word : {"read CV", "write CV=VALEUR", "address N", "dump", "--ack LIGNE",
                           "--ack-max", "--virtual", "--json", "--trace"}) {
    EXPECT_THAT(usage, ::testing::HasSubstr(word));
  }
}

struct RefusedCase {
  std::vector<std::string_view> arguments;
  const char* said;
};

void PrintTo(const RefusedCase& test, std::ostream* out) {
  for (const auto argument : test.arguments) *out << argument << ' ';
}

class Refuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refuses, BeforeAnythingIsSentAndSaysWhy) {
  EXPECT_THAT([&] { Parse(GetParam().arguments); },
              ::testing::ThrowsMessage<sys::InputError>(::testing::HasSubstr(GetParam().said)));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Refuses,
    ::testing::Values(
        RefusedCase{{"--ack", "ack", "read", "0"}, "CV « 0 » : les CV vont de 1 à 1024"},
        RefusedCase{{"--ack", "ack", "read", "1025"}, "CV « 1025 »"},
        RefusedCase{{"--ack", "ack", "read", "2x"}, "CV « 2x »"},
        RefusedCase{{"--ack", "ack", "write", "29=256"}, "de 0 à 255"},
        RefusedCase{{"--ack", "ack", "write", "29=-1"},
                    "valeur « -1 » pour le CV 29 : un CV tient un nombre de 0 à 255."},
        RefusedCase{{"--ack", "ack", "write", "29"}, "write attend CV=VALEUR"},
        RefusedCase{{"--ack", "ack", "write", "7=1"}, "le CV 7 (version du décodeur) se lit"},
        RefusedCase{{"--ack", "ack", "write", "8=8"}, "le CV 8 (fabricant) se lit"},
        RefusedCase{{"--ack", "ack", "write", "1025=1"}, "les CV vont de 1 à 1024"},
        RefusedCase{{"--ack", "ack", "address", "0"}, "de 1 à 10239, pas « 0 »"},
        RefusedCase{{"--ack", "ack", "address", "10240"}, "pas « 10240 »"},
        RefusedCase{{"--ack", "ack", "address"}, "address attend une adresse"},
        RefusedCase{{"--ack", "ack", "address", "5", "6"}, "commande inconnue « 6 »"},
        RefusedCase{{"--ack", "ack", "erase"}, "commande inconnue « erase »"},
        RefusedCase{{"--ack", "ack", "read", "1", "dumb"}, "commande inconnue « dumb »"},
        RefusedCase{{"--ack", "ack", "read", "dump"}, "read attend au moins un CV"},
        RefusedCase{{"--ack", "ack", "write"}, "write attend au moins un CV=VALEUR"},
        RefusedCase{{"--ack", "ack"}, "aucune commande"},
        RefusedCase{{"read", "1"}, "l'option --ack est nécessaire"},
        RefusedCase{{"--ack", "pin10", "read", "1"}, "ack (broche 10)"},
        RefusedCase{{"--ack", "ack", "--ack-max", "5", "read", "1"}, "de 8 à 30"},
        RefusedCase{{"--ack", "ack", "--ack-max", "31", "read", "1"}, "de 8 à 30"},
        RefusedCase{{"--ack", "ack", "--frobnicate", "read", "1"}, "option inconnue"},
        RefusedCase{{"--ack", "ack", "--virtual-silent", "read", "1"}, "demandent --virtual"},
        RefusedCase{{"--ack", "ack", "--virtual", "--port", "io", "read", "1"},
                    "--virtual et --port"}));

// The refusals of the options quendra-cv shares with quendra and its own
// come out alike: one sentence, then where to find the help.
TEST(CvCommand, ARefusalIsOneSentenceThenTheWayToTheHelp) {
  struct Refusal {
    std::vector<std::string> arguments;
    std::string said;
  };
  const Refusal refusals[] = {
      {{"--ack", "ack", "--port"},
       "l'option --port attend un périphérique (/dev/parportN), « io » ou serial:PÉRIPHÉRIQUE."},
      {{"--ack", "ack", "write", "7=1"},
       "le CV 7 (version du décodeur) se lit seulement : un décodeur ne le laisse pas écrire."}};
  for (const auto& [arguments, said] : refusals) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tools::RunCvCommand(arguments, out, err), tools::kCvRefused);
    EXPECT_EQ(err.str(), "quendra-cv : " + said + "\nEssayez « quendra-cv --help ».\n");
  }
}

// A refused line has sent nothing: not even the trace is made.
TEST(CvCommand, ARefusedLineExitsWithTwoAndTouchesNothing) {
  testing_support::TempFolder folder;
  const std::string trace = (folder / "run.vcd").string();
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> arguments{"--virtual", "--ack", "ack",   "--trace", trace,
                                           "read",      "29",    "write", "8=8"};
  EXPECT_EQ(tools::RunCvCommand(arguments, out, err), tools::kCvRefused);
  EXPECT_THAT(err.str(), ::testing::HasSubstr("quendra-cv --help"));
  EXPECT_TRUE(out.str().empty());
  EXPECT_FALSE(std::filesystem::exists(trace));
}

}  // namespace
