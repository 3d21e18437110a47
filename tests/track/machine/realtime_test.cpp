// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/realtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Property;
using testing::Throws;

struct Policy {
  int policy = -1;
  int priority = -1;
  bool operator==(const Policy&) const = default;
};

Policy Current() {
  Policy now;
  sched_param param{};
  ::pthread_getschedparam(::pthread_self(), &now.policy, &param);
  now.priority = param.sched_priority;
  return now;
}

void PrintTo(const Policy& policy, std::ostream* out) {
  *out << "policy " << policy.policy << " priority " << policy.priority;
}

bool MayRunRealtime() {
  rlimit limit{};
  return ::geteuid() == 0 || (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0);
}

// Each on a thread of its own, so the test's thread keeps its policy
// whatever fails.
template <typename Body>
void OnAThreadOfItsOwn(Body body) {
  std::thread(body).join();
}

TEST(RealtimeRun, RunsFifoThenGivesThePreviousPolicyBack) {
  if (!MayRunRealtime()) GTEST_SKIP() << "needs root or an RLIMIT_RTPRIO (see unprivileged_tests)";
  OnAThreadOfItsOwn([] {
    sched_param none{};
    ASSERT_EQ(::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none), 0);
    {
      const track::RealtimeRun run;
      EXPECT_TRUE(run.granted());
      if (::geteuid() == 0) {
        EXPECT_EQ(Current(), (Policy{SCHED_FIFO, track::kSignalPriority}));
      }
    }
    EXPECT_EQ(Current(), (Policy{SCHED_BATCH, 0}));
  });
}

TEST(RealtimeRun, LeavesAThreadThatIsAlreadyRealtimeAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the thread real-time first";
  OnAThreadOfItsOwn([] {
    sched_param high{};
    high.sched_priority = 30;
    ASSERT_EQ(::pthread_setschedparam(::pthread_self(), SCHED_RR, &high), 0);
    {
      const track::RealtimeRun run;
      EXPECT_TRUE(run.granted());
      EXPECT_EQ(Current(), (Policy{SCHED_RR, 30}));
    }
    EXPECT_EQ(Current(), (Policy{SCHED_RR, 30}));
  });
}

class KernelFolder : public testing::Test {
 protected:
  testing_support::TempFolder folder;
};

TEST_F(KernelFolder, ReadsTheThrottle) {
  folder.Write("sched_rt_runtime_us", "950000\n");
  folder.Write("sched_rt_period_us", "1000000\n");
  const auto throttle = track::ReadRealtimeThrottle(folder.path());
  EXPECT_EQ(throttle.runtime, 950'000);
  EXPECT_EQ(throttle.period, 1'000'000);
  EXPECT_TRUE(throttle.Limits());
  folder.Write("sched_rt_runtime_us", "-1\n");
  EXPECT_FALSE(track::ReadRealtimeThrottle(folder.path()).Limits());
}

TEST_F(KernelFolder, TakesTheKernelsDefaultForAThrottleItLacks) {
  const auto throttle = track::ReadRealtimeThrottle(folder.path());
  EXPECT_EQ(throttle.runtime, 950'000);
  EXPECT_EQ(throttle.period, 1'000'000);
}

TEST_F(KernelFolder, RefusesAThrottleThatIsNoNumber) {
  for (const char* text : {"", "abc\n", "950000 \n", "-2\n"}) {
    folder.Write("sched_rt_runtime_us", text);
    const auto file = (folder / "sched_rt_runtime_us").string();
    EXPECT_THAT([&] { track::ReadRealtimeThrottle(folder.path()); },
                Throws<sys::FileError>(AllOf(
                    Property("file", &sys::FileError::file, file),
                    Property("what", &sys::FileError::what, HasSubstr("au lieu d'une durée")))))
        << '"' << text << '"';
  }
  folder.Write("sched_rt_runtime_us", "950000\n");
  folder.Write("sched_rt_period_us", "0\n");
  EXPECT_THROW(track::ReadRealtimeThrottle(folder.path()), sys::FileError);
}

// The most a spin following `breaks` runs within `window`, wherever the
// window starts: whole cycles of spin and sleep, and the spin of the cycle
// it cuts.
std::chrono::nanoseconds MostRunWithin(track::RealtimeBreaks breaks,
                                       std::chrono::nanoseconds window) {
  const auto spin = breaks.every - breaks.sleep;
  return window / breaks.every * spin + std::min(window % breaks.every, spin);
}

struct Throttled {
  std::int64_t runtime;
  std::int64_t period;
  std::chrono::nanoseconds every;
};

void PrintTo(const Throttled& throttled, std::ostream* out) {
  *out << throttled.runtime << " of " << throttled.period << " us";
}

class BreaksFor : public testing::TestWithParam<Throttled> {};

TEST_P(BreaksFor, KeepTheSpinUnderItsRuntimeInEveryPeriod) {
  const auto [runtime, period, every] = GetParam();
  const track::RealtimeThrottle throttle{runtime, period};
  const auto breaks = track::BreaksFor(throttle);
  EXPECT_EQ(breaks.every, every);
  EXPECT_EQ(breaks.sleep, 1ms);
  // Without a limit, within the kernel's default one.
  const auto limit = throttle.Limits() ? throttle : track::RealtimeThrottle{};
  if (limit.runtime > 0) {
    EXPECT_LE(MostRunWithin(breaks, std::chrono::microseconds(limit.period)),
              std::chrono::microseconds(limit.runtime));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Realtime, BreaksFor,
    testing::Values(Throttled{950'000, 1'000'000, 15ms}, Throttled{900'000, 1'000'000, 7'500us},
                    Throttled{475'000, 500'000, 15ms}, Throttled{990'000, 1'000'000, 75ms},
                    Throttled{0, 1'000'000, 1ms}, Throttled{-1, 1'000'000, 15ms},
                    Throttled{1'000'000, 1'000'000, 15ms}));

struct ListCase {
  const char* text;
  std::vector<int> processors;
};

void PrintTo(const ListCase& list, std::ostream* out) { *out << '"' << list.text << '"'; }

class ProcessorList : public testing::TestWithParam<ListCase> {};

TEST_P(ProcessorList, ReadsTheKernelsFormat) {
  const auto list = track::ParseProcessorList(GetParam().text);
  ASSERT_TRUE(list.has_value()) << GetParam().text;
  EXPECT_EQ(*list, GetParam().processors);
}

INSTANTIATE_TEST_SUITE_P(Realtime, ProcessorList,
                         testing::Values(ListCase{"", {}}, ListCase{"\n", {}}, ListCase{"0\n", {0}},
                                         ListCase{"0-3", {0, 1, 2, 3}},
                                         ListCase{"0-3,8,10-11\n", {0, 1, 2, 3, 8, 10, 11}},
                                         ListCase{"5,1,1", {1, 5}}, ListCase{"2-2", {2}},
                                         ListCase{"8191", {8191}}));

class RefusedProcessorList : public testing::TestWithParam<const char*> {};

TEST_P(RefusedProcessorList, IsNoList) {
  EXPECT_EQ(track::ParseProcessorList(GetParam()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Realtime, RefusedProcessorList,
                         testing::Values("a", "1-", "-1", "3-1", "1,,2", ",", "1,", "1 2", "0-3 ,4",
                                         "+1", "0x3", "1-2-3", "8192", "0-99999",
                                         "99999999999999999999"));

// The signal is held only on a processor no other program is given.
TEST_F(KernelFolder, TheSignalTakesAnIsolatedProcessorItMayRunOnAndNoOther) {
  const std::vector<int> allowed = track::AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(track::SignalProcessor(folder.path()), std::nullopt);
  folder.Write("nohz_full", std::to_string(allowed.front()) + "\n");
  EXPECT_EQ(track::SignalProcessor(folder.path()), std::nullopt);
  folder.Write("isolated", "8191," + std::to_string(allowed.back()) + "\n");
  EXPECT_EQ(track::SignalProcessor(folder.path()), allowed.back());
}

TEST_F(KernelFolder, ChoosesAQuietProcessorTheThreadMayRunOn) {
  EXPECT_EQ(track::QuietProcessor({0, 1, 2, 3}, folder.path()), std::nullopt);
  folder.Write("isolated", "\n");
  folder.Write("nohz_full", "5-6\n");
  EXPECT_EQ(track::QuietProcessor({0, 1, 2, 3}, folder.path()), std::nullopt);
  EXPECT_EQ(track::QuietProcessor({4, 6}, folder.path()), 6);
  folder.Write("isolated", "2-3\n");
  EXPECT_EQ(track::QuietProcessor({0, 3, 5}, folder.path()), 3);
  folder.Write("nohz_full", "1;2\n");
  EXPECT_THAT([&] { track::QuietProcessor({0}, folder.path()); },
              Throws<sys::FileError>(Property(
                  "what", &sys::FileError::what,
                  AllOf(HasSubstr((folder / "nohz_full").string()), HasSubstr("« 1;2 »")))));
}

TEST(PinnedRun, HoldsTheThreadOnOneProcessorThenGivesItsOwnBack) {
  OnAThreadOfItsOwn([] {
    const std::vector<int> allowed = track::AllowedProcessors();
    ASSERT_THAT(allowed, testing::Not(IsEmpty()));
    {
      const track::PinnedRun run(allowed.back());
      EXPECT_TRUE(run.pinned());
      EXPECT_THAT(track::AllowedProcessors(), ElementsAre(allowed.back()));
    }
    EXPECT_THAT(track::AllowedProcessors(), ElementsAreArray(allowed));
  });
}

TEST(PinnedRun, LeavesTheThreadWhereItWasWithoutAProcessorItMayHave) {
  OnAThreadOfItsOwn([] {
    const std::vector<int> allowed = track::AllowedProcessors();
    for (const std::optional<int> processor : {std::optional<int>{}, std::optional<int>{8191}}) {
      const track::PinnedRun run(processor);
      EXPECT_FALSE(run.pinned());
      EXPECT_THAT(track::AllowedProcessors(), ElementsAreArray(allowed));
    }
  });
}

}  // namespace
