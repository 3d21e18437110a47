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

}  // namespace
