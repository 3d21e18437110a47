// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/ppdev_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/temp_folder.h"
#include "track/port/port_error.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Property;
using testing::Throws;
using testing::ThrowsMessage;
using testing_support::TempFolder;

void AddPort(const TempFolder& info, const std::string& name, const std::string& baseAddr) {
  std::filesystem::create_directories(info / name);
  info.Write(name + "/base-addr", baseAddr);
}

TEST(FindParportAt, PicksThePortWhoseBaseIs888) {
  TempFolder info;
  AddPort(info, "parport0", "632\t1656\n");
  AddPort(info, "parport1", "888\t1912\n");
  EXPECT_EQ(track::FindParportAt(888, info.path()), "/dev/parport1");
}

TEST(FindParportAt, SaysWhenNoPortSitsAt888) {
  TempFolder info;
  AddPort(info, "parport0", "632\t1656\n");
  EXPECT_THAT([&] { track::FindParportAt(888, info.path()); },
              ThrowsMessage<track::PortError>(AllOf(HasSubstr("888"), HasSubstr("--port"))));
}

TEST(FindParportAt, SaysWhenTheKernelHasNoParallelPortSupport) {
  TempFolder info;
  EXPECT_THAT([&] { track::FindParportAt(888, info / "absent"); },
              ThrowsMessage<track::PortError>(HasSubstr("parport_pc")));
}

TEST(PpdevPort, AMissingDeviceFailsTheOpenNamingItAndTheModules) {
  TempFolder folder;
  track::PpdevPort port(folder / "parport7");
  EXPECT_THAT(
      [&] { port.Open(); },
      Throws<track::PortError>(AllOf(
          Property("error", &track::PortError::error, ENOENT),
          Property("device", &track::PortError::device, (folder / "parport7").string()),
          Property("what", &track::PortError::what,
                   AllOf(HasSubstr("parport7"), HasSubstr("introuvable"), HasSubstr("ppdev"))))));
}

TEST(PpdevPort, AFileThatIsNoParallelPortIsRefused) {
  TempFolder folder;
  folder.Write("notaport", "");
  track::PpdevPort port(folder / "notaport");
  EXPECT_THROW(port.Open(), track::PortError);
}

}  // namespace
