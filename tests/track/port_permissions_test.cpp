// A parallel port the user may not open, as /dev/parport0 is for a user
// outside the group lp, or direct I/O without root: the open fails with the
// device named and the way to get access, and nothing else goes wrong. Run
// without privileges (see tests/support/unprivileged.h).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "operation/operation_mode.h"
#include "tests/support/scripted_key_state.h"
#include "store/data_files.h"
#include "tests/support/recorded_window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "track/direct_io_port.h"
#include "track/port_error.h"
#include "track/ppdev_port.h"
#include "track/track_port.h"
#include "track/track_signal.h"

namespace {

// A device node stand-in that its user may not open, as crw-rw---- root lp
// is to a user outside lp: the kernel says EACCES before it looks at what
// the file is.
class ClosedDevice : public testing_support::Unprivileged {
 protected:
  void SetUp() override {
    Unprivileged::SetUp();
    folder.Write("parport0", "");
    ::chmod(device.c_str(), 0);
  }

  void ExpectRefusal(const track::PortError& error) const {
    const std::string message = error.what();
    EXPECT_EQ(error.error(), EACCES);
    EXPECT_EQ(error.device(), device.string());
    for (const std::string& part : {"Impossible d'ouvrir " + device.string(), std::string("accès refusé"),
                                   std::string("groupe lp"), std::string("adduser")}) {
      EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
    }
  }

  testing_support::TempFolder folder;
  std::filesystem::path device = folder / "parport0";
};

TEST_F(ClosedDevice, FailsTheOpenWithTheGroupToJoin) {
  track::PpdevPort port(device);
  try {
    port.Open();
    FAIL() << "opened";
  } catch (const track::PortError& error) {
    ExpectRefusal(error);
  }
}

TEST_F(ClosedDevice, StopsOperationModeBeforeItsFirstBitAndTheNextClickTriesAgain) {
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
  folder.Write("freq.txt", "2300\r\n");
  track::TrackPort port(std::make_unique<track::PpdevPort>(device));
  track::TrackSignal signal(port);
  const store::DataFolder files(folder.path());
  for (int click = 1; click <= 2; ++click) {
    testing_support::RecordedWindow window;
    testing_support::ScriptedKeyState keys;
    try {
      operation::RunOperationMode(window, signal, keys, files);
      FAIL() << "ran";
    } catch (const track::PortError& error) {
      ExpectRefusal(error);
    }
    EXPECT_FALSE(port.open()) << "click " << click;
    EXPECT_TRUE(keys.queries().empty()) << "no pass of the loop ran";
  }
  port.Release();
}

class DirectIo : public testing_support::Unprivileged {};

TEST_F(DirectIo, WithoutRootIsRefusedWithTheWayToPpdev) {
  track::DirectIoPort port;
  try {
    port.Open();
    FAIL() << "granted";
  } catch (const track::PortError& error) {
    const std::string message = error.what();
    // EPERM where the kernel has direct I/O, ENOSYS where it is built
    // without (as on the machines here), or off x86.
    ASSERT_TRUE(error.error() == EPERM || error.error() == ENOSYS) << message;
    if (error.error() == EPERM) {
      EXPECT_NE(message.find("CAP_SYS_RAWIO"), std::string::npos) << message;
    }
    EXPECT_NE(message.find("utilisez ppdev (sans --port io)"), std::string::npos) << message;
  }
}

}  // namespace
