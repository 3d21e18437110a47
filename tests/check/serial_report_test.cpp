// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/serial_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using check::Verdict;
using testing::HasSubstr;

constexpr std::int64_t kMs = 1'000'000;

check::SerialLineFigures Figures(std::int64_t longestLate, std::int64_t underruns) {
  check::SerialLineFigures figures;
  figures.device = "/dev/ttyUSB0";
  figures.rateNote = "/dev/ttyUSB0 : 17 241 bauds, une cellule de 58,00 µs.";
  figures.duration = 5'000 * kMs;
  figures.packets = 660;
  figures.longestLate = longestLate;
  figures.margin = 20 * kMs;
  figures.underruns = underruns;
  return figures;
}

struct VerdictCase {
  std::int64_t longestLate;
  std::int64_t underruns;
  Verdict verdict;
  const char* says;
};

class SerialLineVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(SerialLineVerdict, FollowsTheMarginTheWriterLeft) {
  const VerdictCase& given = GetParam();
  const auto figures = Figures(given.longestLate, given.underruns);
  EXPECT_EQ(check::JudgeSerialLine(figures), given.verdict);
  EXPECT_THAT(check::SerialLineText(figures), HasSubstr(given.says));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialLineVerdict,
    testing::Values(VerdictCase{0, 0, Verdict::kGood,
                                "« bon ». La marge de 20 ms a tenu largement"},
                    VerdictCase{10 * kMs, 0, Verdict::kGood, "Rien à changer"},
                    VerdictCase{10 * kMs + 1, 0, Verdict::kUsable, "« utilisable »"},
                    VerdictCase{19 * kMs, 0, Verdict::kUsable, "jusqu'à 19 ms en retard"},
                    VerdictCase{20 * kMs, 0, Verdict::kInsufficient, "n'a pas tenu"},
                    // A dry queue is insufficient whatever the lateness says.
                    VerdictCase{kMs, 1, Verdict::kInsufficient, "File vidée : 1 fois"}));

TEST(SerialLineReport, SaysWhyTheStallsDoNotCountAndWhatWasMeasured) {
  const std::string text = check::SerialLineText(Figures(1'500'000, 0));
  EXPECT_THAT(text, HasSubstr("/dev/ttyUSB0 : 17 241 bauds"));
  EXPECT_THAT(text, HasSubstr("les interruptions de la machine n'atteignent pas le signal"));
  EXPECT_THAT(text, HasSubstr("Ligne mesurée pendant 5,0 s, la voie coupée : 660 paquets"));
  EXPECT_THAT(text, HasSubstr("Plus grand retard de l'écrivain : 1,5 ms sur une marge de 20 ms."));
}

TEST(SerialLineReport, JsonCarriesTheFiguresAndTheVerdict) {
  const std::string json = check::SerialLineJson(Figures(12'500'000, 0));
  QJsonParseError error{};
  const QJsonObject report =
      QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
  EXPECT_EQ(report["verdict"].toString(), "utilisable");
  EXPECT_EQ(report["port"].toString(), "serial");
  EXPECT_EQ(report["device"].toString(), "/dev/ttyUSB0");
  EXPECT_DOUBLE_EQ(report["longest_late_us"].toDouble(), 12'500);
  EXPECT_DOUBLE_EQ(report["margin_us"].toDouble(), 20'000);
  EXPECT_EQ(report["underruns"].toInt(), 0);
  EXPECT_EQ(report["packets"].toInt(), 660);
  EXPECT_DOUBLE_EQ(report["seconds"].toDouble(), 5);
  ASSERT_EQ(report["advice"].toArray().size(), 1);
  EXPECT_EQ(report["advice"].toArray()[0].toObject()["kind"].toString(), "close_busy_programs");
}

}  // namespace
