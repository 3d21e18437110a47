// SPDX-License-Identifier: GPL-3.0-or-later
// quendra --check run as a user runs it, with no display: it measures this
// machine for a few seconds, prints its report, and writes a picture and a
// profile that can be read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>

#include "check/replay/replay.h"
#include "tests/support/comma_locale.h"
#include "tests/support/temp_folder.h"
#include "track/machine/stall_profile.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(CheckEndToEnd, MeasuresPrintsTheReportAndWritesAPictureAndAProfile) {
  const testing_support::TempFolder folder;
  const std::string command = "cd '" + folder.path().string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY " QUENDRA_PROGRAM
                              " --check --seconds 5 --picture p.png --profile p.csv >out 2>err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const std::string out = folder.Read("out");
  // 0 for « bon » and « utilisable »: this machine can hold the signal.
  EXPECT_EQ(WEXITSTATUS(raw), 0) << out << folder.Read("err");
  EXPECT_THAT(out, ContainsRegex("Sources périodiques d'interruptions :\n  (toutes les|aucune)"));
  EXPECT_THAT(out, ContainsRegex("mode exploitation : [0-9]+,[0-9] % des paquets"));
  EXPECT_THAT(out, ContainsRegex("paquets d'écriture de la programmation : [0-9]+,[0-9] %"));
  EXPECT_THAT(out, ContainsRegex("Verdict : « (bon|utilisable|insuffisant) »"));
  EXPECT_THAT(out, HasSubstr("Image : p.png\nMesure : p.csv\n"));
  EXPECT_THAT(folder.Read("err"), HasSubstr("quendra : mesure de la machine pendant 5 s"));

  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString((folder / "p.png").string()), "PNG"));
  EXPECT_EQ(picture.size(), QSize(1400, 800));
  EXPECT_TRUE(picture.text("Title").contains(QString::fromUtf8("verdict « ")));

  const track::StallProfile profile = track::ReadStallProfile(folder / "p.csv");
  EXPECT_EQ(profile.duration, 5 * kSecond);
  EXPECT_FALSE(profile.stalls.empty());
  const auto replayed = replay::Replay(profile, kSecond, replay::ReplayedPackets::kOperation, true);
  EXPECT_GT(replayed.sent, 30);
}

// A French session's numbers (here a made locale with a decimal comma,
// taken by the C library once Qt is up): the report is still JSON.
TEST(CheckEndToEnd, JsonInAFrenchSessionParses) {
  const testing_support::TempFolder folder;
  const testing_support::TempFolder locales;
  if (!testing_support::MakeCommaLocale(locales.path()))
    GTEST_SKIP() << "localedef could not make a locale with a decimal comma";
  const std::string command =
      "cd '" + folder.path().string() +
      "' && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LANG " + "LOCPATH='" +
      locales.path().string() + "' LC_NUMERIC=" + testing_support::kCommaLocaleName +
      " " QUENDRA_PROGRAM " --check --json --seconds 5 --picture p.png --profile p.csv >out 2>err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const std::string out = folder.Read("out");
  QJsonParseError error{};
  const QJsonObject report =
      QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << out << folder.Read("err");
  EXPECT_GT(report["operation_share"].toDouble(), 0) << out;
  EXPECT_LE(report["operation_share"].toDouble(), 1) << out;
  EXPECT_EQ(report["seconds"].toDouble(), 5) << out;
}

// On a serial line the check measures the signal's writer, the track
// unpowered, behind the virtual adapter whose status reports come as an
// FTDI's do by default. What it finds depends on how loaded the machine is;
// the report must say it whole, and its verdict and exit status follow from
// its figures.
TEST(CheckEndToEnd, OnASerialLineMeasuresTheWriterAgainstItsMargin) {
  const testing_support::TempFolder folder;
  const std::string run = "cd '" + folder.path().string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY " QUENDRA_PROGRAM " --check";
  const int rawText =
      std::system((run + " --virtual-serial --virtual-latency 16 --seconds 5 >out 2>err").c_str());
  const int rawJson = std::system((run + " --json --seconds 5 --virtual-serial >json").c_str());
  ASSERT_TRUE(WIFEXITED(rawText) && WIFEXITED(rawJson));
  const std::string out = folder.Read("out");
  EXPECT_LE(WEXITSTATUS(rawText), 1) << out << folder.Read("err");
  EXPECT_THAT(out, HasSubstr(" bauds, une cellule de 58,00 µs"));
  EXPECT_THAT(out, HasSubstr("les interruptions de la machine n'atteignent pas le signal"));
  EXPECT_THAT(out, ContainsRegex("la voie coupée : [0-9].* paquets de repos écrits"));
  EXPECT_THAT(out, ContainsRegex("Plus grand retard de l'écrivain : [0-9,]+ ms sur une marge de "
                                 "20 ms.\nFile vidée : [0-9]+ fois."));
  EXPECT_THAT(out, ContainsRegex("Verdict : « (bon|utilisable|insuffisant) »"));
  EXPECT_THAT(folder.Read("err"), HasSubstr("quendra : mesure de la ligne série pendant 5 s"));

  QJsonParseError error{};
  const std::string json = folder.Read("json");
  const QJsonObject report =
      QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
  EXPECT_EQ(report["port"].toString(), "serial") << json;
  const bool held =
      report["underruns"].toInt() == 0 && report["longest_late_us"].toDouble() < 20'000;
  EXPECT_EQ(report["verdict"].toString() == "insuffisant", !held) << json;
  EXPECT_EQ(WEXITSTATUS(rawJson), held ? 0 : 1) << json;
  // 5 s of idle packets of 32 bits, about 7.5 ms each with the cells they
  // take: the wire's time, whatever the machine does.
  EXPECT_GT(report["packets"].toInt(), 500) << json;
  EXPECT_GE(report["seconds"].toDouble(), 5) << json;
}
}  // namespace
