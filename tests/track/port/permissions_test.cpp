// SPDX-License-Identifier: GPL-3.0-or-later
// A parallel port the user may not open, as /dev/parport0 is for a user
// outside the group lp, or direct I/O without root: the open fails with the
// device named and the way to get access, and nothing else goes wrong. Run
// without privileges (see tests/support/unprivileged.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "operation/operation_mode.h"
#include "store/data_files.h"
#include "tests/support/recorded_window.h"
#include "tests/support/scripted_key_state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "track/port/direct_io_port.h"
#include "track/port/port_error.h"
#include "track/port/ppdev_port.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Property;
using testing::Throws;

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

  // The PortError of an open the kernel refused, with the way to get access.
  auto Refused() const {
    return Throws<track::PortError>(AllOf(
        Property("error", &track::PortError::error, EACCES),
        Property("device", &track::PortError::device, device.string()),
        Property("what", &track::PortError::what,
                 AllOf(HasSubstr("Impossible d'ouvrir " + device.string()),
                       HasSubstr("accès refusé"), HasSubstr("groupe lp"), HasSubstr("adduser")))));
  }

  testing_support::TempFolder folder;
  std::filesystem::path device = folder / "parport0";
};

TEST_F(ClosedDevice, FailsTheOpenWithTheGroupToJoin) {
  track::PpdevPort port(device);
  EXPECT_THAT([&] { port.Open(); }, Refused());
}

TEST_F(ClosedDevice, StopsOperationModeBeforeItsFirstBitAndTheNextClickTriesAgain) {
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
  folder.Write("freq.txt", "2300\r\n");
  track::TrackPort port(std::make_unique<track::PpdevPort>(device));
  track::CountedTrackSignal signal(port);
  const store::DataFolder files(folder.path());
  for (int click = 1; click <= 2; ++click) {
    testing_support::RecordedWindow window;
    testing_support::ScriptedKeyState keys;
    EXPECT_THAT([&] { operation::RunOperationMode(window, signal, keys, files); }, Refused())
        << "click " << click;
    EXPECT_FALSE(port.open()) << "click " << click;
    EXPECT_TRUE(keys.queries().empty()) << "no pass of the loop ran";
  }
  port.Release();
}

class DirectIo : public testing_support::Unprivileged {};

TEST_F(DirectIo, WithoutRootIsRefusedWithTheWayToPpdev) {
  track::DirectIoPort port;
  const auto says = [](const char* part) {
    return Property("what", &track::PortError::what, HasSubstr(part));
  };
  const auto error = [](int number) { return Property("error", &track::PortError::error, number); };
  // EPERM where the kernel has direct I/O, ENOSYS where it is built
  // without (as on the machines here), or off x86.
  EXPECT_THAT([&] { port.Open(); },
              Throws<track::PortError>(
                  AllOf(testing::AnyOf(AllOf(error(EPERM), says("CAP_SYS_RAWIO")), error(ENOSYS)),
                        says("utilisez ppdev (sans --port io)"))));
}

}  // namespace
