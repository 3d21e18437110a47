// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/kernel_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(KernelFileLine, IsTheFirstLineWithoutItsNewline) {
  testing_support::TempFolder folder;
  folder.Write("isolated", "2-3\n4\n");
  folder.Write("governor", "performance");
  EXPECT_EQ(sys::KernelFileLine(folder / "isolated"), "2-3");
  EXPECT_EQ(sys::KernelFileLine(folder / "governor"), "performance");
}

TEST(KernelFileLine, IsNothingWhereTheKernelHasNoSuchFile) {
  testing_support::TempFolder folder;
  folder.Write("cpu0", "not a folder");
  EXPECT_EQ(sys::KernelFileLine(folder / "missing"), std::nullopt);
  EXPECT_EQ(sys::KernelFileLine(folder / "cpu0" / "cpufreq"), std::nullopt);
}

TEST(KernelFileLine, NamesAFileThatIsThereButCannotBeRead) {
  testing_support::TempFolder folder;
  EXPECT_THAT([&] { sys::KernelFileLine(folder.path()); },
              testing::ThrowsMessage<sys::FileError>(testing::HasSubstr(folder.path().string())));
}

// A setting goes only where the kernel has it: a missing one, or a link
// set in its place (toward loco1.txt, say), is written to nothing.
TEST(KernelSetting, IsWrittenToAFileThatIsThereAndNeverCreatesOrFollowsOne) {
  testing_support::TempFolder folder;
  folder.Write("latency_timer", "16\n");
  EXPECT_TRUE(sys::WriteKernelSetting(folder / "latency_timer", "1\n"));
  EXPECT_EQ(folder.Read("latency_timer"), "1\n");

  EXPECT_FALSE(sys::WriteKernelSetting(folder / "missing", "1\n"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

  folder.Write("loco1.txt", "kept");
  std::filesystem::create_symlink(folder / "loco1.txt", folder / "linked");
  EXPECT_FALSE(sys::WriteKernelSetting(folder / "linked", "1\n"));
  EXPECT_EQ(folder.Read("loco1.txt"), "kept");
}

}  // namespace
