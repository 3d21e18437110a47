// SPDX-License-Identifier: GPL-3.0-or-later
// A serial line the user may not have: a device outside the group dialout,
// a line another program holds, an FTDI latency timer that belongs to root.
// Run without privileges (see tests/support/unprivileged.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "track/port/port_error.h"
#include "track/serial/serial_tty.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Property;
using testing::Throws;
using track::serial::SerialTty;

constexpr std::int64_t kMs = 1'000'000;

class SerialLineWithout : public testing_support::Unprivileged {
 protected:
  testing_support::TempFolder folder;
};

TEST_F(SerialLineWithout, TheGroupDialoutTheOpenSaysHowToJoinIt) {
  folder.Write("ttyUSB0", "");
  ::chmod((folder / "ttyUSB0").c_str(), 0);
  SerialTty tty(folder / "ttyUSB0", folder / "sys", folder / "by-id");
  EXPECT_THAT([&] { tty.Open(17'241); },
              Throws<track::PortError>(
                  AllOf(Property("error", &track::PortError::error, EACCES),
                        Property("what", &track::PortError::what,
                                 AllOf(HasSubstr("ttyUSB0"), HasSubstr("accès refusé"),
                                       HasSubstr("groupe dialout"), HasSubstr("adduser"))))));
}

TEST_F(SerialLineWithout, ItsSoleUseTheSecondOpenIsRefused) {
  int master = -1;
  int slave = -1;
  std::array<char, 128> name{};
  ASSERT_EQ(::openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
  SerialTty first(name.data());
  first.Open(17'241);
  SerialTty second(name.data());
  EXPECT_THAT([&] { second.Open(17'241); },
              Throws<track::PortError>(
                  AllOf(Property("error", &track::PortError::error, EBUSY),
                        Property("what", &track::PortError::what,
                                 AllOf(HasSubstr(name.data()), HasSubstr("Un autre programme"))))));
  first.Close();
  ::close(slave);
  ::close(master);
}

TEST_F(SerialLineWithout, TheRightToItsLatencyTimerTheTimerIsLeftAsItIs) {
  std::filesystem::create_directories(folder / "sys/ttyUSB0");
  folder.Write("ttyUSB0", "");
  folder.Write("sys/ttyUSB0/latency_timer", "16\n");
  ::chmod((folder / "sys/ttyUSB0/latency_timer").c_str(), 0444);
  SerialTty tty(folder / "ttyUSB0", folder / "sys", folder / "by-id");
  EXPECT_EQ(tty.ShortenStatusReports(1 * kMs), 16 * kMs);
  EXPECT_NO_THROW(tty.Close());
  EXPECT_EQ(folder.Read("sys/ttyUSB0/latency_timer"), "16\n");
}

}  // namespace
