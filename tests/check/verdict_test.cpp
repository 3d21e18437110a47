// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/verdict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using check::Advice;
using check::Verdict;
using testing::ElementsAreArray;

// A programming that asks for 1,800 packets, with `resent` more sent for
// spoilt ones, and operation mode's share out of 1,000.
check::Prediction PredictionOf(bool completed, int resent, int operationReceived) {
  check::Prediction prediction;
  prediction.programming.completed = completed;
  prediction.programming.sent = 1'800 + resent;
  prediction.programming.resent = resent;
  prediction.operationSent = 1'000;
  prediction.operationReceived = operationReceived;
  return prediction;
}

TEST(Judge, TheBandsMeetWhereTheyAreSaidTo) {
  struct Case {
    check::Prediction prediction;
    Verdict verdict;
  };
  for (const Case& test : {
           Case{PredictionOf(true, 0, 1'000), Verdict::kGood},
           Case{PredictionOf(true, 180, 950), Verdict::kGood},      // a tenth, 95 %
           Case{PredictionOf(true, 181, 1'000), Verdict::kUsable},  // just over a tenth
           Case{PredictionOf(true, 0, 949), Verdict::kUsable},      // just under 95 %
           Case{PredictionOf(true, 5'400, 100), Verdict::kUsable},  // the whole budget
           Case{PredictionOf(false, 0, 1'000), Verdict::kInsufficient},
           Case{PredictionOf(false, 5'400, 990), Verdict::kInsufficient},
       }) {
    EXPECT_EQ(check::Judge(test.prediction), test.verdict)
        << test.prediction.programming.resent << " resent, " << test.prediction.operationReceived;
  }
}

TEST(VerdictWord, IsTheWordTheUserReads) {
  EXPECT_EQ(check::VerdictWord(Verdict::kGood), "bon");
  EXPECT_EQ(check::VerdictWord(Verdict::kUsable), "utilisable");
  EXPECT_EQ(check::VerdictWord(Verdict::kInsufficient), "insuffisant");
}

struct AdviceCase {
  const char* name;
  Verdict verdict;
  std::size_t takenAway;
  bool realtime;
  std::optional<int> isolated;  // the signal's processor
  std::vector<int> processors;
  std::vector<std::string> governors;
  std::vector<Advice> advice;
};

void PrintTo(const AdviceCase& test, std::ostream* out) { *out << test.name; }

class Advise : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(Advise, FromWhatWasSeenInTheOrderToTryIt) {
  const AdviceCase& test = GetParam();
  check::StallFigures stalls;
  stalls.takenAway = test.takenAway;
  check::MachineFacts facts;
  facts.realtime = test.realtime;
  facts.quietProcessor = test.isolated;
  facts.quietIsolated = test.isolated.has_value();
  facts.signalProcessor = test.isolated;
  facts.processors = test.processors;
  facts.governors = test.governors;
  EXPECT_THAT(check::Advise(test.verdict, stalls, facts), ElementsAreArray(test.advice));
}

const std::vector<int> kFour{0, 1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Cases, Advise,
    ::testing::Values(AdviceCase{"GoodAndNothingSeen",
                                 Verdict::kGood,
                                 0,
                                 true,
                                 {},
                                 kFour,
                                 {},
                                 {Advice::kNothingToChange}},
                      AdviceCase{"GoodWithoutPriority",
                                 Verdict::kGood,
                                 0,
                                 false,
                                 {},
                                 kFour,
                                 {"powersave"},
                                 {Advice::kGrantRealtime}},
                      AdviceCase{"TakenAwayWithoutPriority",
                                 Verdict::kUsable,
                                 12,
                                 false,
                                 3,
                                 kFour,
                                 {"performance"},
                                 {Advice::kGrantRealtime, Advice::kCloseBusyPrograms}},
                      // Under real-time priority no program takes the processor: what
                      // does is the kernel's, which a quiet processor keeps away.
                      AdviceCase{"TakenAwayUnderPriority",
                                 Verdict::kUsable,
                                 12,
                                 true,
                                 {},
                                 kFour,
                                 {"performance"},
                                 {Advice::kIsolateProcessor}},
                      AdviceCase{"SlowingGovernor",
                                 Verdict::kInsufficient,
                                 0,
                                 true,
                                 {},
                                 kFour,
                                 {"performance", "powersave"},
                                 {Advice::kGovernorPerformance, Advice::kIsolateProcessor}},
                      AdviceCase{"EverythingAlreadyDone",
                                 Verdict::kInsufficient,
                                 0,
                                 true,
                                 3,
                                 kFour,
                                 {"performance"},
                                 {Advice::kAnotherMachine}},
                      AdviceCase{"OneProcessorToKeep",
                                 Verdict::kUsable,
                                 0,
                                 true,
                                 {},
                                 {0},
                                 {},
                                 {Advice::kAnotherMachine}},
                      AdviceCase{"AllAtOnce",
                                 Verdict::kInsufficient,
                                 40,
                                 false,
                                 {},
                                 kFour,
                                 {"schedutil"},
                                 {Advice::kGrantRealtime, Advice::kCloseBusyPrograms,
                                  Advice::kGovernorPerformance, Advice::kIsolateProcessor}}),
    [](const auto& test) { return std::string(test.param.name); });

// A nohz_full processor that is not isolated is shared with other
// programs: the signal does not take it, and the advice still is to
// isolate one.
TEST(Advise, AProcessorOnlyKeptFromTheTickIsNoneForTheSignal) {
  check::MachineFacts facts;
  facts.realtime = true;
  facts.processors = {0, 1, 2, 3};
  facts.quietProcessor = 3;
  EXPECT_THAT(check::Advise(Verdict::kUsable, {}, facts),
              ElementsAreArray({Advice::kIsolateProcessor}));
}

}  // namespace
