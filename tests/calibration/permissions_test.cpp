// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration in a folder the user may not write: the count found is
// told in the error, the port is left low and freq.txt as it was. Run
// without privileges (see tests/support/unprivileged.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "calibration/calibration.h"
#include "system/file_error.h"
#include "tests/calibration/rig.h"
#include "tests/support/unprivileged.h"

namespace {

using calibration::CalibrateDelayCount;
using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

class CalibrationInReadOnlyFolder : public testing_support::Unprivileged {
 protected:
  void SetUp() override {
    Unprivileged::SetUp();
    rig.folder.Write("freq.txt", "2300\r\n");
    ::chmod(rig.folder.path().c_str(), 0555);
  }
  void TearDown() override { ::chmod(rig.folder.path().c_str(), 0700); }

  // Slow enough from the first measurement: the search ends at -549.
  calibration_test::Rig rig{[](double) { return 8000.0; }};
};

TEST_F(CalibrationInReadOnlyFolder, TellsTheCountFoundAndLeavesTheFileAndThePortLow) {
  EXPECT_THAT([this] { CalibrateDelayCount(rig.window, rig.port, rig.clock, rig.data); },
              ThrowsMessage<sys::FileError>(
                  AllOf(HasSubstr("freq.txt"), HasSubstr("accès refusé"), HasSubstr("-549"))));
  EXPECT_EQ(rig.port.last(), 0);
  EXPECT_EQ(rig.folder.Read("freq.txt"), "2300\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.folder.path()), {}), 1)
      << "no temporary file";
  EXPECT_TRUE(rig.window.messages.empty());
}

}  // namespace
