// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using app::CommandLine;
using track::PortChoice;
using Kind = track::PortChoice::Kind;

CommandLine Parse(std::vector<std::string_view> arguments) {
  return app::ParseCommandLine(arguments);
}

struct RunCase {
  std::vector<std::string_view> arguments;
  Kind port;
  const char* device;
  const char* trace;  // empty: none
};

void PrintTo(const RunCase& test, std::ostream* out) {
  for (const auto argument : test.arguments) *out << argument << ' ';
}

class Accepts : public ::testing::TestWithParam<RunCase> {};

TEST_P(Accepts, ThePortAndTheTraceAskedFor) {
  const CommandLine line = Parse(GetParam().arguments);
  ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
  EXPECT_EQ(line.options.track.port.kind, GetParam().port);
  EXPECT_EQ(line.options.track.port.device, std::filesystem::path(GetParam().device));
  EXPECT_EQ(line.options.track.trace.value_or(""), std::filesystem::path(GetParam().trace));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Accepts,
    ::testing::Values(
        RunCase{{}, Kind::kPpdev, "", ""}, RunCase{{"--virtual"}, Kind::kVirtual, "", ""},
        RunCase{{"--port", "/dev/parport1"}, Kind::kPpdev, "/dev/parport1", ""},
        RunCase{{"--port=/dev/parport0"}, Kind::kPpdev, "/dev/parport0", ""},
        RunCase{{"--port", "io"}, Kind::kDirectIo, "", ""},
        RunCase{{"--trace", "run.vcd"}, Kind::kPpdev, "", "run.vcd"},
        RunCase{{"--trace=run.vcd", "--virtual"}, Kind::kVirtual, "", "run.vcd"},
        RunCase{{"--port", "io", "--trace", "--virtual"}, Kind::kDirectIo, "", "--virtual"}));

TEST(CommandLine, TimingIsTheClockUnlessCountIsAskedFor) {
  using Timing = track::SignalTiming;
  struct Case {
    std::vector<std::string_view> arguments;
    Timing timing;
  };
  for (const Case& test : {Case{{}, Timing::kClock}, Case{{"--timing", "clock"}, Timing::kClock},
                           Case{{"--timing=count"}, Timing::kCount},
                           Case{{"--virtual", "--timing", "count"}, Timing::kCount}}) {
    const CommandLine line = Parse(test.arguments);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.options.track.timing, test.timing) << test.arguments.size();
  }
}

TEST(CommandLine, HelpWinsOverEverythingElse) {
  EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--virtual", "--help", "--bogus"}).action, CommandLine::Action::kHelp);
  const std::string usage = app::UsageText();
  for (const char* option :
       {"--virtual", "--port", "--trace", "--help", "--version", "/dev/parport", "io",
        "--timing clock", "--timing count", "quendra-decode", "Code de sortie : 0", "--power",
        "serial:/dev/ttyUSB0", "--virtual-serial", "--virtual-latency MS", "cts, dsr, dcd ou ri"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(usage.ends_with("\nQuendra " QUENDRA_PROJECT_VERSION
                              ", logiciel libre sous licence GPL-3.0-or-later.\n"))
      << usage;
}

TEST(CommandLine, VersionIsAnsweredBeforeWhatFollows) {
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::kVersion);
  EXPECT_EQ(Parse({"--virtual", "--version", "--bogus"}).action, CommandLine::Action::kVersion);
  EXPECT_EQ(Parse({"--bogus", "--version"}).action, CommandLine::Action::kRefuse);
}

struct RefusedCase {
  std::vector<std::string_view> arguments;
  const char* said;  // part of the message
};

void PrintTo(const RefusedCase& test, std::ostream* out) {
  for (const auto argument : test.arguments) *out << argument << ' ';
}

class Refuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refuses, WithAMessageNamingTheMistake) {
  const CommandLine line = Parse(GetParam().arguments);
  EXPECT_EQ(line.action, CommandLine::Action::kRefuse);
  EXPECT_NE(line.error.find(GetParam().said), std::string::npos) << line.error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Refuses,
    ::testing::Values(RefusedCase{{"--bogus"}, "option inconnue « --bogus »"},
                      RefusedCase{{"-v"}, "option inconnue « -v »"},
                      RefusedCase{{"--virtualport"}, "option inconnue"},
                      RefusedCase{{"loco1.txt"}, "argument inattendu « loco1.txt »"},
                      RefusedCase{{"--virtual", "extra"}, "argument inattendu « extra »"},
                      RefusedCase{{"--virtual", "--port", "io"}, "--virtual et --port"},
                      RefusedCase{{"--port=/dev/parport0", "--virtual"}, "--virtual et --port"},
                      RefusedCase{{"--port"}, "--port attend"},
                      RefusedCase{{"--port="}, "--port attend"},
                      RefusedCase{{"--trace"}, "--trace attend"},
                      RefusedCase{{"--port", "io", "--port", "io"}, "deux fois"},
                      RefusedCase{{"--trace", "a", "--trace", "b"}, "deux fois"},
                      RefusedCase{{"--virtual", "--virtual"}, "deux fois"},
                      RefusedCase{{"--timing", "fast"},
                                  "--timing attend « clock » (horloge) ou « count »"},
                      RefusedCase{{"--timing=fast"}, "pas « fast »"},
                      RefusedCase{{"--timing"}, "--timing attend"},
                      RefusedCase{{"--timing", "count", "--timing=clock"}, "deux fois"},
                      RefusedCase{{"--virtual-serial", "--timing", "count"}, "Retirez --timing"},
                      RefusedCase{{"--timing=clock", "--port", "serial:/dev/ttyUSB0"},
                                  "sur une ligne série, le port cadence lui-même"},
                      RefusedCase{{"--ack"}, "--ack attend"},
                      RefusedCase{{"--ack", "strobe"}, "ack (broche 10), busy (broche 11)"},
                      RefusedCase{{"--ack=pin10"}, "error (broche 15)"},
                      RefusedCase{{"--ack", "ack", "--ack", "busy"}, "deux fois"},
                      RefusedCase{{"--ack-max", "20"}, "elle demande --ack"},
                      RefusedCase{{"--ack", "ack", "--ack-max", "7"}, "de 8 à 30"},
                      RefusedCase{{"--ack", "ack", "--ack-max=31"}, "de 8 à 30"},
                      RefusedCase{{"--ack=ack", "--ack-max=9", "--ack-max=9"}, "deux fois"},
                      RefusedCase{{"--virtual-address", "5"}, "demandent --virtual"},
                      RefusedCase{{"--port", "io", "--virtual-silent"}, "demandent --virtual"},
                      RefusedCase{{"--virtual", "--virtual-address", "0"}, "de 1 à 127"},
                      RefusedCase{{"--virtual", "--virtual-address=128"}, "de 1 à 127"},
                      RefusedCase{{"--virtual", "--virtual-address", "5x"}, "de 1 à 127"},
                      RefusedCase{{"--virtual", "--virtual-address"}, "de 1 à 127"},
                      RefusedCase{{"--check", "--seconds", "0"}, "de 5 à 600, pas « 0 »"},
                      RefusedCase{{"--check", "--seconds", "4"}, "de 5 à 600, pas « 4 »"},
                      RefusedCase{{"--check", "--seconds=601"}, "de 5 à 600, pas « 601 »"},
                      RefusedCase{{"--check", "--seconds", "abc"}, "pas « abc »"},
                      RefusedCase{{"--check", "--seconds", "7.5"}, "nombre entier"},
                      RefusedCase{{"--check", "--seconds", "-20"}, "pas « -20 »"},
                      RefusedCase{{"--check", "--seconds"}, "--seconds attend"},
                      RefusedCase{{"--check", "--seconds", "5", "--seconds", "6"}, "deux fois"},
                      RefusedCase{{"--check", "--check"}, "--check est donnée deux fois"},
                      RefusedCase{{"--check", "--picture"}, "--picture attend un nom de fichier"},
                      RefusedCase{{"--check", "--profile="}, "--profile attend un nom de fichier"},
                      RefusedCase{{"--check", "--json", "--json"}, "--json est donnée deux fois"},
                      RefusedCase{{"--seconds", "20"}, "--seconds règle la vérification"},
                      RefusedCase{{"--virtual", "--picture", "p.png"}, "demande --check"},
                      RefusedCase{{"--json"}, "demande --check"},
                      RefusedCase{{"--check", "--virtual"}, "ne va pas avec --virtual"},
                      RefusedCase{{"--port", "io", "--check"}, "ne va pas avec --port"},
                      RefusedCase{{"--check", "--trace", "t.vcd"}, "ne va pas avec --trace"},
                      RefusedCase{{"--timing=count", "--check"}, "ne va pas avec --timing"}));

// On a serial line --check measures the signal's writer: the options that
// name the line go with it, no other, and neither of the stalls' files.
INSTANTIATE_TEST_SUITE_P(
    CheckOnASerialLine, Refuses,
    ::testing::Values(
        RefusedCase{{"--check", "--power", "dtr", "--port", "/dev/parport0"},
                    "--power choisit la sortie qui alimente la voie sur une ligne série"},
        RefusedCase{{"--check", "--port", "/dev/parport0"}, "ne va pas avec --port"},
        RefusedCase{{"--virtual-serial", "--check", "--ack", "cts"},
                    "ligne série, l'option --check mesure l'écriture du signal, la voie coupée : "
                    "elle ne va pas avec --ack"},
        RefusedCase{{"--check", "--port=serial:/dev/ttyUSB0", "--trace", "t.vcd"},
                    "ne va pas avec --trace"},
        RefusedCase{{"--check", "--virtual-serial", "--timing=clock"}, "ne va pas avec --timing"},
        RefusedCase{{"--check", "--virtual-serial", "--picture", "p.png"},
                    "--picture montre les interruptions de la machine"},
        RefusedCase{{"--profile=p.csv", "--port", "serial:/dev/ttyS0", "--check"},
                    "--profile montre les interruptions de la machine"}));

// On a serial line --check takes the line as the window would drive it, to
// measure its writer with the track unpowered.
TEST(CommandLine, CheckTakesTheSerialLineItMeasures) {
  const CommandLine real = Parse(
      {"--check", "--port", "serial:/dev/ttyUSB0", "--power", "!dtr", "--seconds", "5", "--json"});
  ASSERT_EQ(real.action, CommandLine::Action::kCheck) << real.error;
  EXPECT_EQ(real.options.track.port.kind, Kind::kSerial);
  EXPECT_EQ(real.options.track.port.device, std::filesystem::path("/dev/ttyUSB0"));
  EXPECT_EQ(real.options.track.port.power,
            (track::serial::PowerLine{track::serial::PowerLine::Kind::kDtr, true}));
  EXPECT_EQ(real.check.seconds, 5);
  EXPECT_TRUE(real.check.json);
  const CommandLine virtualLine = Parse({"--virtual-serial", "--virtual-latency=16", "--check"});
  ASSERT_EQ(virtualLine.action, CommandLine::Action::kCheck) << virtualLine.error;
  EXPECT_EQ(virtualLine.options.track.port.kind, Kind::kVirtualSerial);
  EXPECT_EQ(virtualLine.options.track.port.statusReportInterval, 16 * track::kMillisecond);
  EXPECT_FALSE(Parse({"--check"}).options.track.port.serialLine());
}

TEST(CommandLine, CheckRecordsTwentySecondsUnlessToldAndWritesOnlyWhatIsAskedFor) {
  const CommandLine plain = Parse({"--check"});
  ASSERT_EQ(plain.action, CommandLine::Action::kCheck) << plain.error;
  EXPECT_EQ(plain.check.seconds, 20);
  EXPECT_FALSE(plain.check.picture || plain.check.profile || plain.check.json);
  const CommandLine full =
      Parse({"--picture", "p.png", "--seconds=600", "--check", "--profile", "p.csv", "--json"});
  ASSERT_EQ(full.action, CommandLine::Action::kCheck) << full.error;
  EXPECT_EQ(full.check.seconds, 600);
  EXPECT_EQ(full.check.picture, std::filesystem::path("p.png"));
  EXPECT_EQ(full.check.profile, std::filesystem::path("p.csv"));
  EXPECT_TRUE(full.check.json);
  EXPECT_EQ(Parse({"--check", "--seconds", "5"}).check.seconds, 5);
  const std::string usage = app::UsageText();
  for (const char* option : {"--check", "--seconds", "--picture", "--profile", "--json"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, TheVirtualDecoderHoldsAddress3AndAnswersUnlessToldOtherwise) {
  const auto plain = Parse({"--virtual"});
  EXPECT_EQ(plain.options.track.port.decoderAddress, 3);
  EXPECT_TRUE(plain.options.track.port.decoderAnswers);
  const auto told = Parse({"--virtual-silent", "--virtual-address", "127", "--virtual"});
  ASSERT_EQ(told.action, CommandLine::Action::kRun) << told.error;
  EXPECT_EQ(told.options.track.port.decoderAddress, 127);
  EXPECT_FALSE(told.options.track.port.decoderAnswers);
}

TEST(CommandLine, TheAckLineIsTakenWithItsPolarity) {
  EXPECT_FALSE(Parse({"--virtual"}).options.track.ack.has_value());
  const auto line = Parse({"--ack", "!busy", "--virtual"});
  ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
  EXPECT_EQ(line.options.track.ack, (track::AckLine{track::StatusLine::kBusy, true}));
  EXPECT_EQ(Parse({"--ack=select"}).options.track.ack,
            (track::AckLine{track::StatusLine::kSelect, false}));
  EXPECT_NE(app::UsageText().find("--ack"), std::string::npos);
}

TEST(CommandLine, AnAnswerLasts4To8MsUnlessAckMaxRaisesIt) {
  const auto plain = Parse({"--ack", "ack"});
  EXPECT_EQ(plain.options.track.answerLimits.shortest, 4 * track::kMillisecond);
  EXPECT_EQ(plain.options.track.answerLimits.longest, 8 * track::kMillisecond);
  const auto raised = Parse({"--ack-max=20", "--ack", "ack"});
  ASSERT_EQ(raised.action, CommandLine::Action::kRun) << raised.error;
  EXPECT_EQ(raised.options.track.answerLimits.longest, 20 * track::kMillisecond);
  EXPECT_NE(app::UsageText().find("--ack-max MS"), std::string::npos);
}

}  // namespace
