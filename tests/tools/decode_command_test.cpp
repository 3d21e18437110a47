// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/decode_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <sstream>

#include "tests/support/comma_locale.h"
#include "tests/support/temp_folder.h"
#include "tests/track/decode/synthetic_trace.h"
#include "tools/decode_report.h"

namespace {

using decode_testing::SyntheticTrace;
using testing_support::TempFolder;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class DecodeCommand : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& text) {
    folder.Write(name, text);
    return (folder / name).string();
  }

  Outcome Run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = tools::RunDecodeCommand(arguments, out, err);
    return {status, out.str(), err.str()};
  }

  // Three speed packets behind their gaps, then an idle packet.
  static std::string GoodTrace() {
    SyntheticTrace trace;
    for (int i = 0; i < 3; ++i) trace.Zeros(30).CheckedPacket({0x03, 0x62}, 18);
    return trace.Zeros(2).CheckedPacket({0xFF, 0x00}).Zeros(2).Text();
  }

  TempFolder folder;
};

// Resets, then verifies of CV 1 = 5 with a pulse of `ackMs` on the ACK wire
// 1 ms after the last one ends.
std::string VerifyTraceWithAck(double ackMs) {
  SyntheticTrace trace;
  for (int i = 0; i < 3; ++i) trace.CheckedPacket({0x00, 0x00}, 20).Zeros(20);
  for (int i = 0; i < 3; ++i) trace.CheckedPacket({0x74, 0x00, 0x05}, 30).Zeros(20);
  const auto afterVerifies = static_cast<long long>(trace.now() * 1000);
  trace.Zeros(60);
  std::string text = trace.Text();
  text.replace(text.find("$upscope"), 0, "$var wire 1 # ACK $end\n");
  const auto rise = afterVerifies - 4'000'000 + 1'000'000;
  const auto fall = rise + static_cast<long long>(ackMs * 1e6);
  // The pulse goes in among the changes of the signal, in time order.
  std::istringstream in(text);
  std::string merged;
  bool risen = false, fallen = false;
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 1 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1]))) {
      const long long time = std::stoll(line.substr(1));
      if (!risen && time > rise) {
        merged += "#" + std::to_string(rise) + "\n1#\n";
        risen = true;
      }
      if (!fallen && time > fall) {
        merged += "#" + std::to_string(fall) + "\n0#\n";
        fallen = true;
      }
    }
    merged += line + "\n";
  }
  return merged;
}

TEST_F(DecodeCommand, AnAcknowledgementIsReportedWithThePacketsItAnswered) {
  const auto outcome = Run({"--sample-period", "0", File("ack.vcd", VerifyTraceWithAck(6))});
  EXPECT_EQ(outcome.status, tools::kAllGood) << outcome.err;
  EXPECT_NE(
      outcome.out.find("mode service : vérification du CV 1 = 5  ×3  — acquitté (6,000 ms)\n"),
      std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("réinitialisation des décodeurs  ×3\n"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("avec fil d'alimentation ; avec fil d'acquittement ; temps exacts."),
            std::string::npos)
      << outcome.out;
  const auto json = Run({"--json", "--sample-period", "0", File("ack.vcd", VerifyTraceWithAck(6))});
  EXPECT_NE(json.out.find("\"acks\":1,\"longest_ack_us\":6000"), std::string::npos) << json.out;
}

TEST_F(DecodeCommand, ATraceWithoutAnAckWireReportsNoAcknowledgement) {
  std::string text = VerifyTraceWithAck(6);
  for (std::size_t at; (at = text.find("#\n")) != std::string::npos;) text.erase(at - 1, 3);
  text.erase(text.find("$var wire 1 # ACK $end\n"), 23);
  const auto outcome = Run({"--sample-period", "0", File("plain.vcd", text)});
  EXPECT_EQ(outcome.out.find("acquitté"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("vérification du CV 1 = 5  ×3\n"), std::string::npos) << outcome.out;
}

TEST_F(DecodeCommand, GoodTraceShowsEachRunOnceAndEndsWithStatusZero) {
  const auto outcome = Run({"--sample-period", "0", File("good.vcd", GoodTrace())});
  EXPECT_EQ(outcome.status, tools::kAllGood);
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("      6,000 ms  00000011 01100010 01100001  loco 3 : vitesse 1 sur "
                             "28, marche avant  ×3\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("11111111 00000000 11111111  repos\n"), std::string::npos)
      << outcome.out;
  EXPECT_NE(
      outcome.out.find("4 paquets, dont 0 mauvais ; avec fil d'alimentation ; temps exacts.\n"),
      std::string::npos)
      << outcome.out;
}

TEST_F(DecodeCommand, BadPacketGivesItsReasonAndStatusOne) {
  SyntheticTrace trace;
  trace.Zeros(2).Packet({0x03, 0x60, 0x62}).Zeros(2);
  const auto outcome = Run({File("bad.vcd", trace.Text()), "--sample-period=0"});
  EXPECT_EQ(outcome.status, tools::kSomeBad);
  EXPECT_NE(outcome.out.find(
                "paquet défectueux  — mauvais : octet de contrôle faux, il faudrait 01100011"),
            std::string::npos)
      << outcome.out;
}

TEST_F(DecodeCommand, JsonLinesOnePerRunAndPerPowerCut) {
  SyntheticTrace trace;
  trace.CheckedPacket({0x03, 0x62}, 18).CheckedPacket({0x03, 0x62}, 18).Zeros(2).PowerCut(1500);
  trace.Packet({0x03, 0x60, 0x00}).Zeros(2);
  const auto outcome = Run({"--json", "--sample-period", "0", File("run.vcd", trace.Text())});
  // A packet of 00000011 01100010 01100001 behind 18 ones lasts 6,932 µs
  // (one-bits of 116 µs, zero-bits of 200 µs); two of them and two zero-bits
  // bring the cut to 14,264 µs.
  EXPECT_EQ(outcome.status, tools::kSomeBad);
  EXPECT_EQ(outcome.out,
            "{\"time_us\":0,\"bytes\":[3,98,97],\"ok\":true,\"count\":2,\"meaning\":\"loco 3 : "
            "vitesse 1 sur 28, "
            "marche avant\",\"preamble\":18,\"last_time_us\":6932}\n"
            "{\"power_cut\":{\"time_us\":14264,\"duration_us\":1500,\"until_end\":false}}\n"
            "{\"time_us\":15764,\"bytes\":[3,96,0],\"ok\":false,\"count\":1,\"meaning\":\"paquet "
            "défectueux\","
            "\"reason\":\"octet de contrôle faux, il faudrait "
            "01100011\",\"preamble\":14,\"last_time_us\":15764}\n");
}

// Every line parsed as JSON, in a French session where the C library and a
// stream made meanwhile write 1.200 for 1200 and 0,5 for 0.5.
TEST_F(DecodeCommand, JsonLinesStayJsonWithTheirNumbersInAFrenchSession) {
  SyntheticTrace trace;
  for (int i = 0; i < 1200; ++i) trace.CheckedPacket({0x03, 0x62}, 18);
  const std::string file = File("long.vcd", trace.Zeros(2).Text());
  const testing_support::CommaLocale french;
  const auto outcome = Run({"--json", "--durations", "--sample-period", "0.5", file});
  std::istringstream lines(outcome.out);
  std::vector<QJsonObject> objects;
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    objects.push_back(document.object());
  }
  ASSERT_EQ(objects.size(), 2u) << outcome.out;
  EXPECT_EQ(objects[0]["count"].toInt(), 1200);
  EXPECT_EQ(objects[0]["preamble"].toInt(), 18);
  const QJsonObject timing = objects[1]["timing"].toObject();
  EXPECT_EQ(timing["sample_period_us"].toDouble(), 0.5);
  EXPECT_GT(timing["one_halves"].toObject()["count"].toInt(), 1000 * 2 * 18);
}

TEST_F(DecodeCommand, DurationsAddAFigureForEachKindOfHalfBitUnderEitherName) {
  const std::string file = File("good.vcd", GoodTrace());
  const auto text = Run({"--durations", "--sample-period", "0", file});
  EXPECT_EQ(text.status, tools::kAllGood);
  EXPECT_NE(text.out.find("demi-bits de bit à 1"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("demi-bits de zéro"), std::string::npos) << text.out;
  EXPECT_EQ(Run({"--timing", "--sample-period", "0", file}).out, text.out) << "the older name";
  const auto json = Run({"--durations", "--json", "--sample-period", "0", file});
  const auto last = json.out.substr(json.out.rfind('\n', json.out.size() - 2) + 1);
  EXPECT_TRUE(last.starts_with("{\"timing\":{\"sample_period_us\":0,\"one_halves\":{\"count\":"))
      << last;
  EXPECT_NE(last.find("\"zero_halves\":{\"count\":"), std::string::npos) << last;
  EXPECT_TRUE(last.ends_with("}}\n")) << last;
}

// As a decoder judges: 12 ones or more taken by all, 10 or 11 by some,
// fewer by none; short of the 14 a command station must send is a remark
// on the sender, in --durations and in JSON, and no bad packet.
TEST_F(DecodeCommand, PreamblesAreJudgedAsADecoderDoesAndTheSendersShortfallIsARemark) {
  SyntheticTrace trace;
  trace.Zeros(3).CheckedPacket({0x03, 0x60}, 13).CheckedPacket({0x03, 0x60}, 13).Zeros(3);
  trace.CheckedPacket({0x03, 0x61}, 11).Zeros(3);
  const std::string taken = File("taken.vcd", trace.Text());
  const auto text = Run({"--durations", "--sample-period", "0", taken});
  EXPECT_EQ(text.status, tools::kAllGood) << text.out;
  EXPECT_NE(text.out.find("3 paquets, dont 0 mauvais"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(
                "01100010  loco 3 : arrêt d'urgence, marche avant  — pris par certains décodeurs "
                "seulement : préambule de 11 bits à 1, tous en prennent à partir de 12"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("préambules plus courts que ce qu'une centrale doit envoyer (14 bits à "
                          "1, 20 en mode service) : 3 paquets, le plus court de 11 bits à 1"),
            std::string::npos)
      << text.out;
  const auto json = Run({"--json", "--sample-period", "0", taken});
  EXPECT_NE(json.out.find("\"count\":2,\"meaning\":\"loco 3 : arrêt, marche avant\","
                          "\"remark\":{\"short_preambles\":2,\"shortest_preamble\":13,"
                          "\"station_must_send\":14,\"some_decoders_only\":false},"
                          "\"preamble\":13"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"some_decoders_only\":true},\"preamble\":11"), std::string::npos)
      << json.out;

  SyntheticTrace fewer;
  fewer.Zeros(3).CheckedPacket({0x03, 0x60}, 9).Zeros(3);
  const auto rejected = Run({"--sample-period", "0", File("fewer.vcd", fewer.Text())});
  EXPECT_EQ(rejected.status, tools::kSomeBad);
  EXPECT_NE(rejected.out.find("préambule trop court : 9 bits à 1 au lieu d'au moins 10"),
            std::string::npos)
      << rejected.out;
}

TEST_F(DecodeCommand, AnEndBitWhoseSecondHalfLasts70UsLosesItsPacket) {
  SyntheticTrace trace;
  trace.Zeros(3).Unended(decode_testing::WithErrorByte({0x03, 0x60}), 18).One(58, 70).Zeros(3);
  const auto outcome = Run({"--sample-period", "0", File("end.vcd", trace.Text())});
  EXPECT_EQ(outcome.status, tools::kSomeBad);
  EXPECT_NE(outcome.out.find("paquet défectueux  — mauvais : bit de fin de 58,0 µs et 70,0 µs"),
            std::string::npos)
      << outcome.out;
}

TEST_F(DecodeCommand, SamplePeriodComesFromTheGridUnlessGiven) {
  const std::string file = File("sampled.vcd", decode_testing::Sampled(GoodTrace(), 20, 7));
  const auto fromGrid = Run({file});
  EXPECT_EQ(fromGrid.status, tools::kAllGood) << fromGrid.out;
  EXPECT_NE(fromGrid.out.find("échantillonnage toutes les 20 µs"), std::string::npos)
      << fromGrid.out;
  EXPECT_EQ(Run({"--sample-period", "20", file}).status, tools::kAllGood);
  EXPECT_EQ(Run({"--sample-period", "0", file}).out.find("4 paquets, dont 0 mauvais"),
            std::string::npos);
}

TEST_F(DecodeCommand, OtherWiresByName) {
  std::string text = GoodTrace();
  text.replace(text.find("! D0"), 4, "! rail");
  text.replace(text.find("\" D1"), 4, "\" enable");
  const std::string file = File("wires.vcd", text);
  EXPECT_EQ(Run({"--signal", "rail", "--power", "enable", "--sample-period", "0", file}).status,
            tools::kAllGood);
  const auto missing = Run({file});
  EXPECT_EQ(missing.status, tools::kUnreadable);
  EXPECT_NE(missing.err.find("elle n'a pas de fil « D0 »"), std::string::npos) << missing.err;
}

// The signal wire given as the power wire: the track reads as powered only
// while the signal is high, and no packet is found.
TEST_F(DecodeCommand, ATraceWithoutAPacketGivesStatusOneAndAsksForTheWire) {
  const std::string file = File("good.vcd", GoodTrace());
  for (const auto& arguments : {std::vector<std::string>{"--power", "D0", file},
                                std::vector<std::string>{"--json", "--power", "D0", file}}) {
    const auto outcome = Run(arguments);
    EXPECT_EQ(outcome.status, tools::kSomeBad);
    EXPECT_NE(outcome.err.find("aucun paquet sur le fil « D0 »"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("est-ce le bon fil ?"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("--signal"), std::string::npos) << outcome.err;
  }
}

TEST_F(DecodeCommand, TraceThatCannotBeReadGivesStatusTwo) {
  const auto missing = Run({(folder / "none.vcd").string()});
  EXPECT_EQ(missing.status, tools::kUnreadable);
  EXPECT_NE(missing.err.find("quendra-decode : impossible d'ouvrir la trace « none.vcd »"),
            std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("introuvable"), std::string::npos) << missing.err;
  const auto folderGiven = Run({folder.path().string()});
  EXPECT_EQ(folderGiven.status, tools::kUnreadable);
  EXPECT_NE(folderGiven.err.find("c'est un dossier"), std::string::npos) << folderGiven.err;
  const auto garbage = Run({File("notes.vcd", "Dear diary,\n")});
  EXPECT_EQ(garbage.status, tools::kUnreadable);
  EXPECT_NE(garbage.err.find("quendra-decode : impossible de lire la trace « notes.vcd »"),
            std::string::npos)
      << garbage.err;
  EXPECT_NE(garbage.err.find("ce n'est pas une trace VCD"), std::string::npos) << garbage.err;
  EXPECT_EQ(garbage.out, "");
}

TEST_F(DecodeCommand, TraceBeyondALimitGivesStatusTwoAndNamesTheLimit) {
  std::string wires = "$timescale 1 ns $end\n";
  for (int i = 0; i <= 10'000; ++i) wires += "$var wire 1 %" + std::to_string(i) + " w $end\n";
  const auto tooMany = Run({File("wires.vcd", wires + "$enddefinitions $end\n#0\n")});
  EXPECT_EQ(tooMany.status, tools::kUnreadable);
  EXPECT_NE(tooMany.err.find("quendra-decode : impossible de lire la trace « wires.vcd »"),
            std::string::npos)
      << tooMany.err;
  EXPECT_NE(tooMany.err.find("plus de 10\u202f000 fils déclarés"), std::string::npos)
      << tooMany.err;
  EXPECT_EQ(tooMany.out, "");
}

struct UsageCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string said;
};

class DecodeCommandUsage : public DecodeCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(DecodeCommandUsage, IsRefusedWithStatusTwo) {
  auto arguments = GetParam().arguments;
  for (auto& word : arguments) {
    if (word == "TRACE") word = File("good.vcd", GoodTrace());
  }
  const auto outcome = Run(arguments);
  EXPECT_EQ(outcome.status, tools::kUnreadable);
  EXPECT_NE(outcome.err.find(GetParam().said), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DecodeCommandUsage,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--verbose", "TRACE"}, "option inconnue « --verbose »"},
        UsageCase{"NoTrace", {"--json"}, "quelle trace ?"},
        UsageCase{"TwoTraces", {"TRACE", "TRACE"}, "une seule trace à la fois"},
        UsageCase{"TheProgramsTiming",
                  {"--timing", "clock", "TRACE"},
                  "« --timing clock » est une option de quendra"},
        UsageCase{"TheProgramsCountedTiming",
                  {"--timing=count", "TRACE"},
                  "« --timing count » est une option de quendra"},
        UsageCase{
            "OptionWithoutValue", {"TRACE", "--signal"}, "l'option --signal attend une valeur"},
        UsageCase{"PeriodNotANumber", {"--sample-period", "fast", "TRACE"}, "« fast »"},
        UsageCase{"NegativePeriod", {"--sample-period=-1", "TRACE"}, "« -1 »"},
        UsageCase{"SignalTwice",
                  {"--signal", "D0", "--signal=D2", "TRACE"},
                  "l'option --signal est donnée deux fois."},
        UsageCase{"PowerTwice",
                  {"--power=D1", "--power", "D1", "TRACE"},
                  "l'option --power est donnée deux fois."},
        UsageCase{"SamplePeriodTwice",
                  {"--sample-period", "0", "--sample-period", "20", "TRACE"},
                  "l'option --sample-period est donnée deux fois."},
        UsageCase{
            "JsonTwice", {"--json", "TRACE", "--json"}, "l'option --json est donnée deux fois."},
        UsageCase{"DurationsUnderBothNames",
                  {"--durations", "--timing", "TRACE"},
                  "l'option --durations (ou --timing) est donnée deux fois."}),
    [](const auto& test) { return test.param.name; });

TEST_F(DecodeCommand, HelpSaysHowToUseItAndSucceeds) {
  const auto outcome = Run({"--help"});
  EXPECT_EQ(outcome.status, tools::kAllGood);
  EXPECT_TRUE(outcome.out.starts_with("Utilisation : quendra-decode [options] TRACE.vcd\n"));
  for (const char* option : {"--signal NOM", "--power NOM", "--sample-period µs", "--durations",
                             "--json", "--help", "--version"}) {
    EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(outcome.out.find("µS"), std::string::npos) << "microsiemens";
  EXPECT_TRUE(outcome.out.ends_with("\nQuendra " QUENDRA_PROJECT_VERSION
                                    ", logiciel libre sous licence GPL-3.0-or-later.\n"))
      << outcome.out;
}

TEST_F(DecodeCommand, VersionIsTheBuildsAndReadsNoTrace) {
  for (const auto& arguments :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--version", (folder / "none.vcd").string()}}) {
    const auto outcome = Run(arguments);
    EXPECT_EQ(outcome.status, tools::kAllGood) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.starts_with("quendra-decode " QUENDRA_PROJECT_VERSION "\n"))
        << outcome.out;
    EXPECT_NE(outcome.out.find("GPL-3.0-or-later"), std::string::npos) << outcome.out;
  }
}

TEST(DecodeProgram, ExitStatusReachesTheShell) {
  TempFolder folder;
  SyntheticTrace trace;
  trace.Zeros(2).Packet({0x03, 0x60, 0x62}).Zeros(2);
  folder.Write("bad.vcd", trace.Text());
  const std::string program = QUENDRA_DECODE_PROGRAM;
  const auto status = [&](const std::string& arguments) {
    const int raw = std::system((program + " " + arguments + " > /dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("--help"), 0);
  EXPECT_EQ(status("--version"), 0);
  EXPECT_EQ(status((folder / "bad.vcd").string()), 1);
  EXPECT_EQ(status((folder / "none.vcd").string()), 2);
  EXPECT_EQ(status("--bogus"), 2);
}

}  // namespace
