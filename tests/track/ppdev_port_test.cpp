#include "track/ppdev_port.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/temp_folder.h"
#include "track/port_error.h"

namespace {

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
  try {
    track::FindParportAt(888, info.path());
    FAIL() << "no error";
  } catch (const track::PortError& error) {
    EXPECT_NE(std::string(error.what()).find("888"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("--port"), std::string::npos) << error.what();
  }
}

TEST(FindParportAt, SaysWhenTheKernelHasNoParallelPortSupport) {
  TempFolder info;
  try {
    track::FindParportAt(888, info / "absent");
    FAIL() << "no error";
  } catch (const track::PortError& error) {
    EXPECT_NE(std::string(error.what()).find("parport_pc"), std::string::npos) << error.what();
  }
}

TEST(PpdevPort, AMissingDeviceFailsTheOpenNamingItAndTheModules) {
  TempFolder folder;
  track::PpdevPort port(folder / "parport7");
  try {
    port.Open();
    FAIL() << "no error";
  } catch (const track::PortError& error) {
    const std::string message = error.what();
    EXPECT_EQ(error.error(), ENOENT);
    EXPECT_EQ(error.device(), (folder / "parport7").string());
    EXPECT_NE(message.find("parport7"), std::string::npos) << message;
    EXPECT_NE(message.find("introuvable"), std::string::npos) << message;
    EXPECT_NE(message.find("ppdev"), std::string::npos) << message;
  }
}

TEST(PpdevPort, AFileThatIsNoParallelPortIsRefused) {
  TempFolder folder;
  folder.Write("notaport", "");
  track::PpdevPort port(folder / "notaport");
  EXPECT_THROW(port.Open(), track::PortError);
}

}  // namespace
