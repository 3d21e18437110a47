// SPDX-License-Identifier: GPL-3.0-or-later
// The verdict and the advice on recorded machines: the shared ones, and the
// project's own (tests/data/interruptions/README.md says how each was
// made). Each is replayed under the real signal and its planner, with the
// facts of the way it was recorded: real-time with the signal's rests, or
// an ordinary thread.

#include "check/machine_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/recorded_machines.h"

namespace {

using check::Advice;
using check::Verdict;
using testing::ElementsAreArray;

constexpr std::int64_t kMs = 1'000'000;
// Of each recording, replayed.
constexpr std::int64_t kReplayed = 5'000 * kMs;

enum class Kept { kShared, kOwn };

struct RecordedCase {
  Kept kept;
  const char* file;
  bool realtime;  // how it was recorded
  Verdict verdict;
  std::vector<Advice> advice;
};

void PrintTo(const RecordedCase& test, std::ostream* out) { *out << test.file; }

check::MachineFacts FactsOf(bool realtime) {
  check::MachineFacts facts;
  facts.realtime = realtime;
  if (realtime) facts.breaks = track::BreaksFor(track::RealtimeThrottle{});
  facts.processors = {0, 1, 2, 3};
  facts.governors = {"performance"};
  return facts;
}

class RecordedMachine : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(RecordedMachine, GetsTheVerdictAndTheAdviceOfWhatItShows) {
  const RecordedCase& test = GetParam();
  const auto profile = test.kept == Kept::kShared ? testing_support::SharedProfile(test.file)
                                                  : testing_support::OwnProfile(test.file);
  if (!profile && test.kept == Kept::kOwn) FAIL() << test.file << " is missing from the project";
  if (!profile) {
    GTEST_SKIP() << test.file << " not found: set QUENDRA_SHARED to the folder holding "
                 << "interruptions/";
  }
  const auto report =
      check::ReportOn(testing_support::FirstPart(*profile, kReplayed), FactsOf(test.realtime));
  EXPECT_EQ(report.verdict, test.verdict)
      << "operation " << report.prediction.OperationShare() << ", resent "
      << report.prediction.ResentShare() << ", completed "
      << report.prediction.programming.completed;
  EXPECT_THAT(report.advice, ElementsAreArray(test.advice));
  EXPECT_EQ(check::ExitStatus(report.verdict), test.verdict == Verdict::kInsufficient ? 1 : 0);
}

const std::vector<Advice> kToKeepTheProcessor{Advice::kGrantRealtime, Advice::kCloseBusyPrograms,
                                              Advice::kIsolateProcessor};

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordedMachine,
    ::testing::Values(
        // A quiet machine recorded by an ordinary thread, and this one.
        RecordedCase{
            Kept::kShared, "idle-hz250.csv", false, Verdict::kGood, {Advice::kGrantRealtime}},
        RecordedCase{
            Kept::kOwn, "quiet-ordinary.csv", false, Verdict::kGood, {Advice::kGrantRealtime}},
        // This machine as the signal meets it, real-time with its rests,
        // beside a busy loop on every processor.
        RecordedCase{
            Kept::kOwn, "load-realtime.csv", true, Verdict::kGood, {Advice::kNothingToChange}},
        // An ordinary thread beside a busy loop on every processor, on a
        // busier moment: taken away for milliseconds hundreds of times, yet
        // the zero halves take most of it.
        RecordedCase{Kept::kOwn, "ordinary-busy-hz250.csv", false, Verdict::kUsable,
                     kToKeepTheProcessor},
        // Two busy loops on every processor: a programming cannot complete.
        RecordedCase{Kept::kOwn, "ordinary-twice-busy-hz250.csv", false, Verdict::kInsufficient,
                     kToKeepTheProcessor}),
    [](const auto& test) {
      std::string name = test.param.file;
      name = name.substr(0, name.find('.'));
      std::erase(name, '-');
      return name;
    });

// The shared loaded machine: a build on every processor, recorded without
// real-time priority. Its 4 to 8 ms stalls fall mostly in zero halves,
// which take them whole; whatever the verdict, the advice is to keep the
// processor.
TEST(LoadedRecordedMachine, CompletesAProgrammingAndIsToldToKeepTheProcessor) {
  REQUIRE_PROFILE(profile, "load-hz250.csv");
  const auto report =
      check::ReportOn(testing_support::FirstPart(*profile, 5'000 * kMs), FactsOf(false));
  EXPECT_TRUE(report.prediction.programming.completed);
  EXPECT_GT(report.prediction.OperationShare(), 0.85);
  EXPECT_THAT(report.advice,
              testing::IsSupersetOf({Advice::kGrantRealtime, Advice::kCloseBusyPrograms}));
}

// What the replay is told as it goes, for the progress line.
TEST(ReportOn, SaysWhatItReplaysInTurnAndOperationModeQuarterByQuarter) {
  const auto profile = testing_support::OwnProfile("load-realtime.csv");
  ASSERT_TRUE(profile) << "load-realtime.csv is missing from the project";
  std::vector<std::string> steps;
  const auto report =
      check::ReportOn(testing_support::FirstPart(*profile, 2'000 * kMs), FactsOf(true),
                      [&](std::string_view what) { steps.emplace_back(what); });
  EXPECT_THAT(steps, ElementsAreArray({"le mode exploitation", "les paquets d'écriture",
                                       "une programmation d'adresse"}));
  // Operation mode is replayed a quarter of the recording at a time, and
  // the quarters make the whole.
  ASSERT_EQ(report.prediction.operationParts.size(), 4u);
  EXPECT_GT(report.prediction.operationSent, 4 * 15);
  const double mean = (report.prediction.operationParts[0] + report.prediction.operationParts[1] +
                       report.prediction.operationParts[2] + report.prediction.operationParts[3]) /
                      4;
  EXPECT_NEAR(report.prediction.OperationShare(), mean, 0.02);
}

}  // namespace
