// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/machine_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using testing::ElementsAre;
using testing_support::TempFolder;

// Stand-ins for /sys/devices/system/cpu and /proc/sys/kernel, for the
// processors this test may run on.
class KernelFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    processors_ = track::AllowedProcessors();
    ASSERT_FALSE(processors_.empty());
    kernel_.Write("sched_rt_runtime_us", "950000\n");
    kernel_.Write("sched_rt_period_us", "1000000\n");
  }

  void Governor(int processor, const std::string& name) {
    const auto folder = cpu_.path() / ("cpu" + std::to_string(processor)) / "cpufreq";
    std::filesystem::create_directories(folder);
    cpu_.Write(("cpu" + std::to_string(processor)) + "/cpufreq/scaling_governor", name + "\n");
  }

  check::MachineFacts Read(bool realtime) {
    return check::ReadMachineFacts(realtime, cpu_.path(), kernel_.path());
  }

  std::vector<int> processors_;
  TempFolder cpu_;
  TempFolder kernel_;
};

TEST_F(KernelFolders, AMachineThatSaysNothingHasNoQuietProcessorAndNoGovernor) {
  const auto facts = Read(false);
  EXPECT_EQ(facts.processors, processors_);
  EXPECT_EQ(facts.quietProcessor, std::nullopt);
  EXPECT_TRUE(facts.governors.empty());
  EXPECT_FALSE(facts.realtime);
  EXPECT_FALSE(facts.breaks.Needed());
}

TEST_F(KernelFolders, ARealtimeSignalRestsAsTheThrottleAsks) {
  const auto facts = Read(true);
  EXPECT_TRUE(facts.realtime);
  EXPECT_EQ(facts.breaks.sleep, std::chrono::milliseconds(1));
  EXPECT_EQ(facts.breaks.every, std::chrono::milliseconds(15));
}

TEST_F(KernelFolders, TellsAnIsolatedProcessorFromOneOnlyKeptFromTheTick) {
  const int first = processors_.front();
  cpu_.Write("nohz_full", std::to_string(first) + "\n");
  auto facts = Read(false);
  EXPECT_EQ(facts.quietProcessor, first);
  EXPECT_FALSE(facts.quietIsolated);
  EXPECT_EQ(facts.signalProcessor, std::nullopt);  // other programs run there
  cpu_.Write("isolated", std::to_string(first) + "\n");
  facts = Read(false);
  EXPECT_EQ(facts.quietProcessor, first);
  EXPECT_TRUE(facts.quietIsolated);
  EXPECT_EQ(facts.signalProcessor, first);
}

TEST_F(KernelFolders, NamesEachGovernorOfTheProcessorsOnce) {
  for (const int processor : processors_)
    Governor(processor, processor == processors_.back() ? "performance" : "powersave");
  const auto facts = Read(false);
  if (processors_.size() == 1) {
    EXPECT_THAT(facts.governors, ElementsAre("performance"));
  } else {
    EXPECT_THAT(facts.governors, ElementsAre("powersave", "performance"));
  }
}

}  // namespace
