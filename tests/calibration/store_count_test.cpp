// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "system/file_error.h"
#include "tests/calibration/rig.h"

namespace {

using calibration_test::Rig;

// Slow enough from the first measurement: the search stores -549 after
// three measurements with empty delays.
constexpr const char* kStoredText = "-549\r\n";

class StoringTheCount : public ::testing::Test {
 protected:
  void Calibrate() { calibration::CalibrateDelayCount(rig.window, rig.port, rig.clock, rig.data); }
  std::filesystem::path FreqFile() const { return rig.folder / "freq.txt"; }

  Rig rig{[](double) { return 8000.0; }};
};

TEST_F(StoringTheCount, ReplacesTheWholeFile) {
  rig.folder.Write("freq.txt", "2300\r\n17\r\n");
  Calibrate();
  EXPECT_EQ(rig.folder.Read("freq.txt"), kStoredText);
}

TEST_F(StoringTheCount, CreatesAMissingFile) {
  Calibrate();
  EXPECT_EQ(rig.folder.Read("freq.txt"), kStoredText);
  EXPECT_EQ(rig.window.messages, std::vector<std::string>{"Fréquence réglée."});
}

TEST_F(StoringTheCount, OverwritesAReadOnlyFileAndLeavesItWritable) {
  rig.folder.Write("freq.txt", "2300\r\n");
  std::filesystem::permissions(
      FreqFile(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  Calibrate();
  EXPECT_EQ(rig.folder.Read("freq.txt"), kStoredText);
  const auto perms = std::filesystem::status(FreqFile()).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(StoringTheCount, ShowsTheMessageOnceTheFileHoldsTheCountAndThePortIsLow) {
  std::string fileAtMessage;
  std::size_t writesAtMessage = 0;
  rig.window.onMessage = [&](std::string_view) {
    fileAtMessage = rig.folder.Read("freq.txt");
    writesAtMessage = rig.writes.size();
  };
  Calibrate();
  EXPECT_EQ(fileAtMessage, kStoredText);
  EXPECT_EQ(writesAtMessage, rig.writes.size());
  EXPECT_EQ(rig.port.last(), 0);
}

TEST_F(StoringTheCount, ReportsAnUnwritableFileWithTheCountFound) {
  std::filesystem::create_directory(FreqFile());
  EXPECT_THAT([this] { Calibrate(); },
              testing::ThrowsMessage<sys::FileError>(
                  testing::AllOf(testing::HasSubstr("freq.txt"), testing::HasSubstr("-549"))));
  EXPECT_TRUE(rig.window.messages.empty());
  // The count also stays on the screen.
  EXPECT_EQ(rig.window.lines, (std::vector<std::string>{"p= -549", "f= 8000.0", "p= -549"}));
}

}  // namespace
