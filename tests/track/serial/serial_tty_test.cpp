// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_tty.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "track/port/port_error.h"
#include "track/serial/serial_port.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::Property;
using testing::Throws;
using testing_support::TempFolder;
using track::serial::ModemOutput;
using track::serial::SerialTty;

constexpr std::int64_t kMs = 1'000'000;

// A pseudo-terminal: the slave is the serial line the program opens, the
// master reads what it sends. The test keeps the slave open too, to look
// at its settings and so that the master stays readable.
class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::array<char, 128> name{};
    ASSERT_EQ(::openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
    device = name.data();
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    ::close(slave);
  }

  // Up to `count` bytes from the master, waiting at most a second for each
  // read.
  std::vector<std::uint8_t> ReadFromMaster(std::size_t count) const {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 512> chunk{};
    while (bytes.size() < count) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 1000) != 1) break;
      const ssize_t got = ::read(master, chunk.data(), chunk.size());
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
  }

  int master = -1;
  int slave = -1;
  std::string device;
};

TEST_F(Pty, OpensAtAnyRateAndAnswersTheRateReadBack) {
  SerialTty tty(device);
  EXPECT_EQ(tty.Open(17'241), track::serial::RateOfBaud(17'241));
  tty.Close();
  // Outside the standard table: asked as any rate, not picked from it.
  EXPECT_EQ(tty.Open(12'345), track::serial::RateOfBaud(12'345));
}

TEST_F(Pty, TheLineIsRawWithoutFlowControlAndKeepsItsPinsAtClose) {
  SerialTty tty(device);
  tty.Open(17'241);
  termios line{};
  ASSERT_EQ(::tcgetattr(slave, &line), 0);
  EXPECT_EQ(line.c_oflag & OPOST, 0U);
  EXPECT_EQ(line.c_iflag & (ICRNL | IXON | IXOFF), 0U);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0U);
  EXPECT_EQ(line.c_cflag & (CRTSCTS | HUPCL | PARENB | CSTOPB), 0U);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(line.c_cflag & CLOCAL, 0U);
}

TEST_F(Pty, EveryByteValueReachesTheWireUnchanged) {
  SerialTty tty(device);
  tty.Open(17'241);
  std::vector<std::uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  tty.Write(bytes);
  EXPECT_EQ(ReadFromMaster(bytes.size()), bytes);
  pollfd more{master, POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 50), 0) << "bytes added on the way";
}

TEST_F(Pty, AWriteLongerThanTheKernelsQueueIsHandedOverWhole) {
  SerialTty tty(device);
  tty.Open(17'241);
  // Several times what a pty holds: the write must wait for the reader, as
  // it waits for the UART, on a line that no longer opens non-blocking.
  std::vector<std::uint8_t> bytes(64 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> read;
  std::thread reader([&] { read = ReadFromMaster(bytes.size()); });
  EXPECT_NO_THROW(tty.Write(bytes));
  reader.join();
  EXPECT_EQ(read, bytes);
}

TEST_F(Pty, APinOnALineWithoutModemLinesPointsToPowerNone) {
  SerialTty tty(device);
  tty.Open(17'241);
  const auto noModemLines = Throws<track::PortError>(
      AllOf(Property("device", &track::PortError::device, device),
            Property("error", &track::PortError::error, ENOTTY),
            Property("what", &track::PortError::what,
                     AllOf(HasSubstr(device), HasSubstr("pas de lignes de modem"),
                           HasSubstr("--power none"), HasSubstr("ne pourra alors pas")))));
  EXPECT_THAT([&] { tty.SetPin(ModemOutput::kRts, false); }, noModemLines);
  EXPECT_THAT([&] { tty.ReadPins(); }, noModemLines);
  EXPECT_FALSE(tty.ReadCounts().has_value());
}

TEST_F(Pty, AWriteToALineThatWentAwayFails) {
  SerialTty tty(device);
  tty.Open(17'241);
  ::close(master);
  master = -1;
  const std::array<std::uint8_t, 4> bytes{0x55, 0x0F, 0xF0, 0x00};
  EXPECT_THAT(
      [&] { tty.Write(bytes); },
      Throws<track::PortError>(AllOf(Property("error", &track::PortError::error, EIO),
                                     Property("what", &track::PortError::what,
                                              AllOf(HasSubstr(device), HasSubstr("débranché"))))));
}

TEST_F(Pty, APortWithAPowerLineIsRefusedThereAndTheLineLetGo) {
  track::serial::SerialPort port(std::make_unique<SerialTty>(device), {});
  EXPECT_THAT([&] { port.Open(); },
              Throws<track::PortError>(
                  Property("what", &track::PortError::what, HasSubstr("--power none"))));
  // Let go: the line can be had again.
  SerialTty again(device);
  EXPECT_NO_THROW(again.Open(17'241));
}

TEST_F(Pty, APortWithoutAPowerLineTakesEveryValueAndCarriesTheBytes) {
  using track::serial::PowerLine;
  track::serial::SerialPort port(std::make_unique<SerialTty>(device),
                                 PowerLine{PowerLine::Kind::kNone, false});
  port.Open();
  EXPECT_THAT(port.rateNote(), HasSubstr("17\u202f241 bauds"));
  for (const std::uint8_t value : {track::kPowerOff, track::kTestLevel, track::kSignalHigh}) {
    EXPECT_NO_THROW(port.Write(value)) << int{value};
  }
  const std::array<std::uint8_t, 3> bytes{0xF0, 0x0A, 0x55};
  port.device().Write(bytes);
  EXPECT_EQ(ReadFromMaster(bytes.size()), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(SerialTty, AMissingDeviceNamesTheAdaptersPluggedIn) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "by-id");
  folder.Write("by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0", "");
  folder.Write("by-id/usb-1a86_USB_Serial-if00-port0", "");
  SerialTty tty(folder / "ttyUSB9", folder / "sys", folder / "by-id");
  EXPECT_THAT([&] { tty.Open(17'241); },
              Throws<track::PortError>(AllOf(
                  Property("error", &track::PortError::error, ENOENT),
                  Property("device", &track::PortError::device, (folder / "ttyUSB9").string()),
                  Property("what", &track::PortError::what,
                           AllOf(HasSubstr("ttyUSB9"), HasSubstr("introuvable"),
                                 HasSubstr("usb-FTDI_FT232R_USB_UART_A10K-if00-port0"),
                                 HasSubstr("usb-1a86_USB_Serial-if00-port0"))))));
}

TEST(SerialTty, AMissingDeviceWithNoAdapterPluggedInSaysSo) {
  TempFolder folder;
  SerialTty tty(folder / "ttyUSB0", folder / "sys", folder / "by-id");
  EXPECT_THAT([&] { tty.Open(17'241); },
              Throws<track::PortError>(Property(
                  "what", &track::PortError::what,
                  AllOf(HasSubstr("Aucun adaptateur USB-série"), HasSubstr("/dev/ttyS0")))));
}

TEST(SerialTty, AFileThatIsNoSerialLineIsRefused) {
  TempFolder folder;
  folder.Write("ttyS0", "");
  SerialTty tty(folder / "ttyS0", folder / "sys", folder / "by-id");
  EXPECT_THAT([&] { tty.Open(17'241); },
              Throws<track::PortError>(
                  Property("what", &track::PortError::what,
                           AllOf(HasSubstr("ttyS0"), HasSubstr("pas un port série")))));
}

// The kernel's folders of USB serial lines, made in a temporary folder:
// dev/ holds the device names, sys/ the lines' attributes.
class UsbSerialFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder / "dev");
    std::filesystem::create_directories(folder / "by-id");
    std::filesystem::create_directories(folder / "sys/ttyUSB0");
    folder.Write("dev/ttyUSB0", "");
    folder.Write("sys/ttyUSB0/latency_timer", "16\n");
  }
  SerialTty Tty(const std::string& name) const {
    return SerialTty(folder / name, folder / "sys", folder / "by-id");
  }
  std::string Latency() const { return folder.Read("sys/ttyUSB0/latency_timer"); }

  TempFolder folder;
};

TEST_F(UsbSerialFolders, TheLatencyTimerIsLoweredToOneMsAndPutBackAtClose) {
  SerialTty tty = Tty("dev/ttyUSB0");
  EXPECT_EQ(tty.StatusReportInterval(), 16 * kMs);
  EXPECT_EQ(tty.ShortenStatusReports(1 * kMs), 1 * kMs);
  EXPECT_EQ(std::stoi(Latency()), 1);
  EXPECT_EQ(tty.StatusReportInterval(), 1 * kMs);
  // Asked again, what is put back is still what was found.
  tty.ShortenStatusReports(1 * kMs);
  tty.Close();
  EXPECT_EQ(std::stoi(Latency()), 16);
  tty.Close();
  EXPECT_EQ(std::stoi(Latency()), 16);
}

TEST_F(UsbSerialFolders, TheLatencyTimerIsFoundBehindTheNameByIdentity) {
  std::filesystem::create_symlink(folder / "dev/ttyUSB0", folder / "by-id/usb-FTDI_A10K");
  SerialTty tty = Tty("by-id/usb-FTDI_A10K");
  EXPECT_EQ(tty.ShortenStatusReports(1 * kMs), 1 * kMs);
  tty.Close();
  EXPECT_EQ(std::stoi(Latency()), 16);
}

TEST_F(UsbSerialFolders, ATimerAlreadyShortIsLeftAlone) {
  folder.Write("sys/ttyUSB0/latency_timer", "1\n");
  SerialTty tty = Tty("dev/ttyUSB0");
  EXPECT_EQ(tty.ShortenStatusReports(2 * kMs), 1 * kMs);
  folder.Write("sys/ttyUSB0/latency_timer", "4\n");
  tty.Close();
  EXPECT_EQ(std::stoi(Latency()), 4) << "nothing to put back";
}

TEST_F(UsbSerialFolders, EachKindOfLineReportsAtItsOwnPace) {
  for (const char* name : {"ttyS0", "ttyAMA0", "ttyUSB1", "ttyACM0"}) {
    folder.Write(std::string("dev/") + name, "");
  }
  EXPECT_EQ(Tty("dev/ttyS0").StatusReportInterval(), 0);
  EXPECT_EQ(Tty("dev/ttyAMA0").StatusReportInterval(), 0);
  // USB adapters without a latency timer: one USB frame.
  EXPECT_EQ(Tty("dev/ttyUSB1").StatusReportInterval(), 1 * kMs);
  EXPECT_EQ(Tty("dev/ttyACM0").StatusReportInterval(), 1 * kMs);
  SerialTty board = Tty("dev/ttyS0");
  EXPECT_EQ(board.ShortenStatusReports(1 * kMs), 0);
}

}  // namespace
