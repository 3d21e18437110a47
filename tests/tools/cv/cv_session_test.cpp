// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of quendra-cv run on recorders: a model decoder on the
// recorded track, the text or JSON report into strings, a clock that a test
// moves.
#include "tools/cv/cv_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>

#include "tests/programming/service_mode/model_decoder.h"
#include "tests/support/comma_locale.h"
#include "tests/support/temp_folder.h"

namespace {

using service_mode_test::ServicePacketOf;
using testing_support::SignalEvent;
using tools::CvStep;
using Kind = tools::CvStep::Kind;
using ::testing::HasSubstr;

constexpr const char* kAddressThreeFile = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n";
constexpr const char* kAddressFiveFile = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";

CvStep Address(int address) {
  CvStep step{Kind::kAddress};
  step.address = address;
  return step;
}

// A clock the tests move on, in ns.
struct ModelClock {
  std::int64_t now = 0;
  std::int64_t Now() const { return now; }
};

class CvSession : public ::testing::Test {
 protected:
  CvSession() {
    folder.Write("loco1.txt", kAddressThreeFile);
    // A new decoder's values, as the virtual one holds them.
    for (const auto& [cv, value] : std::initializer_list<std::pair<int, std::uint8_t>>{{1, 3},
                                                                                       {2, 1},
                                                                                       {3, 4},
                                                                                       {4, 4},
                                                                                       {5, 255},
                                                                                       {6, 128},
                                                                                       {7, 12},
                                                                                       {8, 13},
                                                                                       {17, 192},
                                                                                       {18, 3},
                                                                                       {29, 6}}) {
      decoder.cv(cv) = value;
    }
  }

  bool Run(std::vector<CvStep> steps, bool json = false) {
    tools::CvTextReport text(out, err);
    tools::CvJsonReport jsonReport(out, err);
    tools::CvReport& report = json ? static_cast<tools::CvReport&>(jsonReport) : text;
    tools::CvSession session(service, report, data, clock);
    return session.Run(steps);
  }

  // The writes that went out, one each: "CV 17 = 196", "CV 29 bit 5 = 1".
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const auto& packet : signal.packets()) {
      const dcc::ServicePacket sent = ServicePacketOf(packet);
      const std::string cv = "CV " + std::to_string(sent.cv);
      std::string write;
      if (sent.kind == dcc::ServiceKind::kWriteByte) write = cv + " = " + std::to_string(sent.data);
      if (sent.kind == dcc::ServiceKind::kWriteBit)
        write = cv + " bit " + std::to_string(sent.bit) + " = " + (sent.bitValue ? "1" : "0");
      if (!write.empty() && (writes.empty() || writes.back() != write)) writes.push_back(write);
    }
    return writes;
  }

  testing_support::TempFolder folder;
  const store::DataFolder data{folder.path()};
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder{signal};
  service_mode::ServiceTrack service{
      signal, signal, {track::kShortestAnswer, 8 * track::kMillisecond}};
  std::ostringstream out;
  std::ostringstream err;
  ModelClock clock;
};

TEST_F(CvSession, AWriteThenAReadOfItOnOnePowerUpEndingWithTheTrackCut) {
  EXPECT_TRUE(Run({{Kind::kWrite, 29, 34}, {Kind::kRead, 29}}));
  EXPECT_EQ(out.str(), "CV 29 = 34 (0b00100010) écrit et confirmé\nCV 29 = 34 (0b00100010)\n");
  const auto packets = signal.packets();
  ASSERT_GT(packets.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(testing_support::Describe(packets[i]), "packet 22 00000000 00000000 00000000")
        << "the packets after power-on come first";
  }
  EXPECT_EQ(signal.events().front().kind, SignalEvent::Kind::kStart);
  EXPECT_EQ(signal.events().back(), testing_support::Write(0)) << "the track cut at the end";
  EXPECT_EQ(std::count_if(
                signal.events().begin(), signal.events().end(),
                [](const SignalEvent& event) { return event.kind == SignalEvent::Kind::kWrite; }),
            1)
      << "one power-up for both commands";
}

TEST_F(CvSession, SaysTheTimeLeftAfterEachCv) {
  signal.onEvent = [this, modelled = signal.onEvent](const SignalEvent& event) {
    modelled(event);
    if (event.kind == SignalEvent::Kind::kPacket)
      clock.now += 20 * track::kMillisecond;  // with its gap
  };
  EXPECT_TRUE(Run({{Kind::kWrite, 2, 10}, {Kind::kRead, 2}, {Kind::kRead, 3}}));
  const std::string progress = err.str();
  EXPECT_THAT(progress, HasSubstr("quendra-cv : CV 2 écrit (1 sur 3) ; reste environ "));
  EXPECT_THAT(progress, HasSubstr("quendra-cv : CV 2 lu (2 sur 3) ; reste environ "));
  EXPECT_THAT(progress, HasSubstr("quendra-cv : CV 3 lu (3 sur 3)\n"));
  // The 20 packets at power-on and 3 questions of 14 took 1.24 s, for 3 of
  // the 25 questions planned: 9 s for the 22 left.
  EXPECT_THAT(progress, HasSubstr("(1 sur 3) ; reste environ 9 s\n"));
}

// The first CV is read twice, its first reading missing an answer: the
// time left goes at the pace of the questions really asked, not three
// CVs' worth of questions stretched over the one done.
TEST_F(CvSession, TheTimeLeftAfterACvReadAgainKeepsThePaceOfEachQuestion) {
  signal.onEvent = [this, modelled = signal.onEvent](const SignalEvent& event) {
    modelled(event);
    if (event.kind == SignalEvent::Kind::kPacket) clock.now += 20 * track::kMillisecond;
  };
  decoder.deafTo = 5;
  EXPECT_TRUE(Run({{Kind::kRead, 1}, {Kind::kRead, 2}, {Kind::kRead, 3}}));
  EXPECT_THAT(err.str(), HasSubstr("CV 1 lu (1 sur 3) ; reste environ 7 s\n")) << err.str();
  EXPECT_THAT(err.str(), HasSubstr("CV 2 lu (2 sur 3) ; reste environ 3 s\n")) << err.str();
}

// Three seconds a packet: the 62 packets of the first write took 186 s,
// for 3 of the 25 questions planned.
TEST_F(CvSession, ATimeLeftOfAThousandSecondsOrMoreIsWrittenInGroupsOfThree) {
  signal.onEvent = [this, modelled = signal.onEvent](const SignalEvent& event) {
    modelled(event);
    if (event.kind == SignalEvent::Kind::kPacket) clock.now += 3'000 * track::kMillisecond;
  };
  EXPECT_TRUE(Run({{Kind::kWrite, 2, 10}, {Kind::kRead, 2}, {Kind::kRead, 3}}));
  EXPECT_THAT(err.str(), HasSubstr("(1 sur 3) ; reste environ 1\u202f364 s\n"));
}

TEST_F(CvSession, ALongAddressGoesIntoCv17And18BeforeCv29SelectsIt) {
  EXPECT_TRUE(Run({Address(1234)}));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"CV 17 = 196", "CV 18 = 210", "CV 29 bit 5 = 1"}));
  EXPECT_EQ(decoder.cv(17), 196);
  EXPECT_EQ(decoder.cv(18), 210);
  EXPECT_EQ(decoder.cv(29), 38);
  EXPECT_THAT(out.str(), HasSubstr("adresse 1234 programmée (longue) : CV 17 = 196, CV 18 = 210, "
                                   "bit 5 du CV 29 = 1\n"));
  EXPECT_THAT(out.str(), HasSubstr("la fenêtre ne conduit que les adresses 0 à 15"));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThreeFile);
}

TEST_F(CvSession, AShortAddressForTheWindowGoesIntoLoco1OnceTheTrackIsCut) {
  decoder.cv(29) = 38;  // driving by its long address
  std::string fileAtTheCut;
  std::string saidAtTheCut;
  signal.onEvent = [&, modelled = signal.onEvent](const SignalEvent& event) {
    modelled(event);
    if (event.kind == SignalEvent::Kind::kWrite) {
      fileAtTheCut = folder.Read("loco1.txt");
      saidAtTheCut = out.str();
    }
  };
  EXPECT_TRUE(Run({Address(5)}));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"CV 1 = 5", "CV 29 bit 5 = 0"}));
  EXPECT_EQ(decoder.cv(29), 6);
  EXPECT_EQ(fileAtTheCut, kAddressThreeFile);
  EXPECT_THAT(saidAtTheCut, ::testing::Not(HasSubstr("loco1.txt"))) << "not before it is written";
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
  EXPECT_THAT(out.str(), ::testing::EndsWith("« loco1.txt » contient maintenant l'adresse 5 pour "
                                             "la fenêtre\n"));
}

// loco1.txt follows the last address of the call, whichever came before.
TEST_F(CvSession, Loco1FollowsTheLastAddressGiven) {
  constexpr const char* kAddressSevenFile = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n1\r\n";
  struct Case {
    int first;
    int last;
    const char* file;
    const char* lastLine;
  };
  for (const Case& c :
       {Case{5, 300, kAddressThreeFile,
             "« loco1.txt » reste tel quel : la fenêtre ne conduit que les adresses "
             "0 à 15, et le décodeur répond maintenant à l'adresse 300\n"},
        Case{300, 5, kAddressFiveFile,
             "« loco1.txt » contient maintenant l'adresse 5 pour la fenêtre\n"},
        Case{5, 7, kAddressSevenFile,
             "« loco1.txt » contient maintenant l'adresse 7 pour la fenêtre\n"}}) {
    folder.Write("loco1.txt", kAddressThreeFile);
    out.str("");
    EXPECT_TRUE(Run({Address(c.first), Address(c.last)}));
    EXPECT_EQ(folder.Read("loco1.txt"), c.file) << c.first << " then " << c.last;
    const std::string said = out.str();
    EXPECT_THAT(said, ::testing::EndsWith(c.lastLine)) << c.first << " then " << c.last;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << "one line about loco1.txt:\n"
                                                             << said;
  }
}

// Once a write of an address fails, the decoder may answer to either: the
// file keeps what it held, and the user is told.
TEST_F(CvSession, AnAddressNotConfirmedToTheEndLeavesLoco1AsItWas) {
  signal.onEvent = [this, modelled = signal.onEvent](const SignalEvent& event) {
    modelled(event);
    const dcc::ServicePacket sent = ServicePacketOf(event);
    const bool writeOfCv17 = event.kind == SignalEvent::Kind::kPacket &&
                             sent.kind == dcc::ServiceKind::kWriteByte && sent.cv == 17;
    if (writeOfCv17) decoder.answers = false;
  };
  EXPECT_FALSE(Run({Address(5), Address(1234)}));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThreeFile);
  EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("loco1.txt")));
  EXPECT_THAT(err.str(), HasSubstr("quendra-cv : « loco1.txt » reste tel quel : l'adresse 1234 "
                                   "n'a pas été confirmée jusqu'au bout"));
}

TEST_F(CvSession, ALoco1ThatCannotBeWrittenIsNeverSaidToHoldTheAddress) {
  std::filesystem::remove(folder / "loco1.txt");
  std::filesystem::create_directory(folder / "loco1.txt");
  EXPECT_ANY_THROW(Run({Address(5)}));
  EXPECT_THAT(out.str(), HasSubstr("adresse 5 programmée"));
  EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("contient maintenant")));
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(CvSession, AnAddressWhoseFirstWriteFailsWritesNothingMoreAndLeavesLoco1) {
  decoder.takesWrites = false;
  decoder.cv(17) = 200;
  EXPECT_FALSE(Run({Address(1234), {Kind::kRead, 1}}));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"CV 17 = 196"}));
  EXPECT_THAT(err.str(), HasSubstr("quendra-cv : adresse 1234 : écriture du CV 17 = 196 : "));
  EXPECT_THAT(err.str(), HasSubstr("la suite n'a pas été écrite"));
  EXPECT_TRUE(out.str().empty()) << "nor the read after it";
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThreeFile);
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(CvSession, DumpShowsEachCvWithItsMeaningAndTheDecoderAsAWhole) {
  EXPECT_TRUE(Run({{Kind::kDump}}));
  const std::string table = out.str();
  EXPECT_THAT(table, HasSubstr("   1       3  00000011  adresse courte, en usage\n"));
  EXPECT_THAT(table, HasSubstr("   8      13  00001101  fabricant : décodeur libre"));
  EXPECT_THAT(table, HasSubstr("  18       3  00000011  adresse longue, partie basse : adresse "
                               "longue 3, pas en usage\n"));
  EXPECT_THAT(table, HasSubstr("  29       6  00000110  configuration : sens normal, 28 ou 128 "
                               "crans, marche analogique permise"));
  EXPECT_THAT(table, HasSubstr("adresse en usage : 3 (courte, CV 1)\n"));
  EXPECT_THAT(table, HasSubstr("sens de marche : normal\n"));
  EXPECT_THAT(table, HasSubstr("crans de vitesse : 28 ou 128\n"));
  EXPECT_THAT(table, HasSubstr("fabricant : décodeur libre ou fait maison (DIY / domaine public) "
                               "(13)\n"));
}

TEST_F(CvSession, DumpGoesOnPastACvTheDecoderLacksAndSaysItWasNotRead) {
  decoder.lacking = 19;
  EXPECT_FALSE(Run({{Kind::kDump}}));
  EXPECT_THAT(out.str(), HasSubstr("  19       -  -         pas lu\n"));
  EXPECT_THAT(out.str(), HasSubstr("  29       6  00000110  configuration"));
  EXPECT_THAT(out.str(), HasSubstr("1 CV sur 12 n'a pas pu être lu\n"));
  EXPECT_THAT(err.str(), HasSubstr("lecture du CV 19 : aucun décodeur n'a répondu"));
}

TEST_F(CvSession, DumpInJsonLinesGivesEachCvThenTheSummary) {
  EXPECT_TRUE(Run({{Kind::kDump}}, true));
  std::istringstream lines(out.str());
  std::vector<std::string> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(line);
  ASSERT_EQ(objects.size(), 13u);
  EXPECT_EQ(objects[0], "{\"cv\":1,\"value\":3,\"meaning\":\"adresse courte, en usage\"}");
  EXPECT_THAT(objects[11], HasSubstr("{\"cv\":29,\"value\":6,"));
  EXPECT_EQ(objects[12],
            "{\"summary\":{\"address\":3,\"long_address\":false,\"reversed\":false,"
            "\"speed_steps\":\"28/128\",\"maker\":13,\"maker_name\":\"décodeur libre ou fait "
            "maison (DIY / domaine public)\",\"unread\":0}}");
}

TEST_F(CvSession, WithNoDecoderAnsweringTheFirstReadStopsTheRun) {
  decoder.answers = false;
  EXPECT_FALSE(Run({{Kind::kRead, 1}, {Kind::kRead, 2}, {Kind::kDump}}));
  EXPECT_TRUE(out.str().empty());
  EXPECT_THAT(err.str(), HasSubstr("quendra-cv : lecture du CV 1 : aucun décodeur n'a répondu"));
  EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("CV 2")));
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(CvSession, AFailureInJsonIsAnObjectToo) {
  decoder.answersEverything = true;
  EXPECT_FALSE(Run({{Kind::kRead, 3}}, true));
  EXPECT_THAT(out.str(), HasSubstr("{\"cv\":3,\"error\":\"lecture du CV 3 : la ligne "
                                   "d'acquittement a répondu à tout"));
  EXPECT_THAT(err.str(), HasSubstr("quendra-cv : lecture du CV 3 : la ligne"));
}

TEST_F(CvSession, InJsonLoco1IsAnObjectOfItsOwnAtTheEnd) {
  EXPECT_TRUE(Run({Address(300), Address(5)}, true));
  EXPECT_THAT(out.str(), ::testing::EndsWith("\n{\"loco1_txt\":5}\n"));
  out.str("");
  EXPECT_TRUE(Run({Address(5), Address(300)}, true));
  EXPECT_THAT(out.str(), ::testing::EndsWith("\n{\"loco1_txt\":null,\"last_address\":300,"
                                             "\"kept_because\":\"not_for_window\"}\n"));
}

// Each object of quendra-cv's JSON Lines parsed, in a French session where
// the C library and a stream made meanwhile write 1.024 for 1024.
TEST(CvJsonReport, EachLineIsJsonWithItsNumbersInAFrenchSession) {
  const testing_support::CommaLocale french;
  std::ostringstream out;
  std::ostringstream err;
  tools::CvJsonReport report(out, err);
  report.CvRead(1024, 200);
  report.CvWritten(1024, 7);
  report.AddressSet(1234, {{17, 196, -1}, {18, 210, -1}, {29, 1, 5}});
  report.LocoFileDone(1234, tools::LocoFile::kNotForWindow);
  report.Failed(1000, "lecture du CV 1000", "aucun décodeur n'a répondu");
  std::istringstream lines(out.str());
  std::vector<QJsonObject> objects;
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    objects.push_back(document.object());
  }
  ASSERT_EQ(objects.size(), 5u) << out.str();
  EXPECT_EQ(objects[0]["cv"].toInt(), 1024);
  EXPECT_EQ(objects[1]["written"].toInt(), 7);
  EXPECT_EQ(objects[2]["address"].toInt(), 1234);
  EXPECT_EQ(objects[3]["last_address"].toInt(), 1234);
  EXPECT_EQ(objects[4]["cv"].toInt(), 1000);
}

}  // namespace
