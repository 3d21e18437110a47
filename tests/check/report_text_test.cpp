// SPDX-License-Identifier: GPL-3.0-or-later
// The report's two forms, from one report made by hand: what a machine
// showed, what the replay predicted, and the advice.

#include "check/report_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "check/report_json.h"
#include "tests/support/comma_locale.h"
#include "tests/support/tick_profile.h"

namespace {

using check::Advice;
using testing::HasSubstr;

using testing_support::kMs;
using testing_support::kUs;

check::MachineReport ReportByHand() {
  check::MachineReport report;
  report.stalls.duration = 20'000 * kMs;
  report.stalls.stalls = 11'773;
  report.stalls.sources = {{4 * kMs, 3'549 * kUs, 23 * kUs, 66 * kUs},
                           {10 * kMs, 5'437 * kUs, 26 * kUs, 39 * kUs}};
  report.stalls.others = 1'146;
  report.stalls.longestOther = 6'100 * kUs;
  report.stalls.takenAway = 2;
  report.stalls.longest = 6'100 * kUs;
  report.prediction.operationSent = 999;
  report.prediction.operationReceived = 912;
  report.prediction.operationParts = {0.93, 0.982, 0.89, 0.91};
  report.prediction.writeSent = 619;
  report.prediction.writeReceived = 599;
  report.prediction.programming.completed = true;
  report.prediction.programming.length = 43'420 * kMs;
  report.prediction.programming.sent = 1'869;
  report.prediction.programming.resent = 69;
  report.machine.realtime = false;
  report.machine.processors = {0, 1, 2, 3};
  report.machine.governors = {"powersave"};
  report.verdict = check::Verdict::kUsable;
  report.advice = {Advice::kGrantRealtime, Advice::kCloseBusyPrograms, Advice::kGovernorPerformance,
                   Advice::kIsolateProcessor};
  return report;
}

TEST(ReportText, SaysWhatWasSeenPredictedAndJudgedInFrench) {
  const std::string text = check::ReportText(ReportByHand());
  for (const char* line : {
           "Machine mesurée pendant 20,0 s : 11\u202f773 interruptions",
           "  toutes les 4 ms, phase 3\u202f549 µs : 23 µs en médiane, 66 µs pour 9 sur 10\n",
           "  toutes les 10 ms, phase 5\u202f437 µs : 26 µs en médiane, 39 µs pour 9 sur 10\n",
           "Autres interruptions de 6 µs ou plus : 57,3 par seconde ; la plus longue : 6,1 ms.\n",
           "Processeur pris 1 ms ou plus : 2 fois, jusqu'à 6,1 ms.\n",
           "Priorité temps réel : refusée",
           "Processeur isolé ou nohz_full : aucun",
           "Gouverneur de fréquence : « powersave ».\n",
           "  mode exploitation : 91,3 % des paquets (912 sur 999) ; de 89,0 à 98,2 % d'un quart "
           "de la mesure à l'autre\n",
           "  paquets d'écriture de la programmation : 96,8 % (599 sur 619)\n",
           "  programmation d'adresse : aboutit en 43,4 s ; 1\u202f869 paquets envoyés, dont 69 "
           "renvoyés",
           "Verdict : « utilisable ». ",
           "mais le mode exploitation n'atteint que 91,3 %.",
           "  - Accordez au programme la priorité temps réel",
           "« Priorité temps réel » dans le README",
           "il a été pris au signal 2 fois pour 1 ms ou plus",
           "au lieu de « powersave »",
           "isolcpus=3 nohz_full=3",
       }) {
    EXPECT_THAT(text, HasSubstr(line));
  }
}

TEST(ReportText, NamesTheStepAProgrammingWouldStopAt) {
  auto report = ReportByHand();
  report.prediction.programming.completed = false;
  report.prediction.programming.stoppedAt = "écriture de la nouvelle adresse en CV 1";
  report.verdict = check::Verdict::kInsufficient;
  const std::string text = check::ReportText(report);
  EXPECT_THAT(text,
              HasSubstr("s'arrêterait à l'étape « écriture de la nouvelle adresse en CV 1 »"));
  EXPECT_THAT(text, HasSubstr("Verdict : « insuffisant »."));
}

TEST(ReportText, SaysWhereTheSignalRunsWhenTheMachineKeepsAProcessorQuiet) {
  auto report = ReportByHand();
  report.machine.realtime = true;
  report.machine.breaks = {std::chrono::milliseconds(1), std::chrono::milliseconds(15)};
  report.machine.quietProcessor = 2;
  report.machine.quietIsolated = true;
  report.machine.signalProcessor = 2;
  report.machine.governors.clear();
  const std::string text = check::ReportText(report);
  EXPECT_THAT(text, HasSubstr("Priorité temps réel : accordée (SCHED_FIFO ; le signal dort 1 ms "
                              "toutes les 15 ms pour le noyau).\n"));
  EXPECT_THAT(text, HasSubstr("le processeur 2 (isolé, isolcpus), que le signal prend.\n"));
  EXPECT_THAT(text, testing::Not(HasSubstr("Gouverneur")));
  report.machine.quietIsolated = false;
  report.machine.signalProcessor.reset();
  EXPECT_THAT(check::ReportText(report),
              HasSubstr("le processeur 2 (nohz_full) ; le signal ne s'y place pas"));
}

TEST(FrenchMilliseconds, WritesTheMillisecondsWithoutTrailingZeros) {
  EXPECT_EQ(check::FrenchMilliseconds(4 * kMs), "4 ms");
  EXPECT_EQ(check::FrenchMilliseconds(3'333'333), "3,333 ms");
  EXPECT_EQ(check::FrenchMilliseconds(500 * kUs), "0,5 ms");
  EXPECT_EQ(check::FrenchMilliseconds(20 * kMs), "20 ms");
}

QJsonObject Parsed(const std::string& json) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  return document.object();
}

TEST(ReportJson, IsOneObjectWithTheFiguresAScriptReads) {
  const std::string json = check::ReportJson(ReportByHand());
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;
  const QJsonObject report = Parsed(json);
  EXPECT_EQ(report["verdict"].toString(), "utilisable");
  EXPECT_NEAR(report["operation_share"].toDouble(), 912.0 / 999, 1e-6);
  EXPECT_NEAR(report["write_share"].toDouble(), 599.0 / 619, 1e-6);
  const QJsonArray quarters = report["operation_share_by_quarter"].toArray();
  ASSERT_EQ(quarters.size(), 4);
  EXPECT_NEAR(quarters[2].toDouble(), 0.89, 1e-6);
  EXPECT_NEAR(report["programming_seconds"].toDouble(), 43.42, 1e-6);
  EXPECT_TRUE(report["programming_completed"].toBool());
  EXPECT_TRUE(report["programming_stopped_at"].isNull());
  EXPECT_EQ(report["programming_resent"].toInt(), 69);
  EXPECT_FALSE(report["realtime"].toBool());
  EXPECT_TRUE(report["quiet_processor"].isNull());
  EXPECT_EQ(report["governors"].toArray().at(0).toString(), "powersave");
  EXPECT_EQ(report["taken_away"].toInt(), 2);
  const QJsonArray sources = report["sources"].toArray();
  ASSERT_EQ(sources.size(), 2);
  EXPECT_EQ(sources[0].toObject()["period_us"].toDouble(), 4'000);
  EXPECT_EQ(sources[0].toObject()["phase_us"].toDouble(), 3'549);
  EXPECT_EQ(sources[0].toObject()["p50_us"].toDouble(), 23);
  EXPECT_EQ(sources[1].toObject()["p90_us"].toDouble(), 39);
  const QJsonArray advice = report["advice"].toArray();
  ASSERT_EQ(advice.size(), 4);
  EXPECT_EQ(advice[0].toObject()["kind"].toString(), "grant_realtime");
  EXPECT_EQ(advice[3].toObject()["kind"].toString(), "isolate_processor");
  EXPECT_TRUE(advice[3].toObject()["text"].toString().contains("isolcpus=3"));
}

// Once Qt is up, a French session's C library writes 0,912913: the
// report keeps its decimal points and stays JSON.
TEST(ReportJson, KeepsItsDecimalPointsInAFrenchSession) {
  const testing_support::CommaLocale french;
  if (!french.cLibraryTakesIt()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  const QJsonObject report = Parsed(check::ReportJson(ReportByHand()));
  EXPECT_NEAR(report["operation_share"].toDouble(), 912.0 / 999, 1e-6);
  EXPECT_NEAR(report["operation_share_by_quarter"].toArray()[2].toDouble(), 0.89, 1e-6);
  EXPECT_NEAR(report["programming_seconds"].toDouble(), 43.42, 1e-6);
  EXPECT_EQ(report["stalls"].toInt(), 11'773);
  EXPECT_EQ(report["sources"].toArray()[0].toObject()["phase_us"].toDouble(), 3'549);
}

TEST(ReportJson, NamesTheStepAProgrammingWouldStopAt) {
  auto report = ReportByHand();
  report.prediction.programming.completed = false;
  report.prediction.programming.stoppedAt = "écriture « CV 1 »";
  report.verdict = check::Verdict::kInsufficient;
  const QJsonObject parsed = Parsed(check::ReportJson(report));
  EXPECT_EQ(parsed["verdict"].toString(), "insuffisant");
  EXPECT_EQ(parsed["programming_stopped_at"].toString(), QString::fromUtf8("écriture « CV 1 »"));
}

}  // namespace
