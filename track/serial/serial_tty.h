// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>

#include "track/serial/serial_device.h"
#include "track/serial/status_reports.h"

namespace track::serial {

// A serial line of the kernel: a USB adapter (/dev/ttyUSBn, /dev/ttyACMn),
// a UART of the board (/dev/ttySn, /dev/ttyAMAn), or a name that leads to
// one (/dev/serial0, /dev/serial/by-id/...). Opened for this program alone
// (TIOCEXCL); the modem lines are spoken of by their pin levels. How often
// its inputs reach the host depends on the kind of line (status_reports.h):
// an FTDI adapter's latency timer, which ShortenStatusReports lowers where
// the program may and Close puts back. A missing device is told with the
// adapters listed in `devicesById`.
class SerialTty final : public SerialDevice {
 public:
  explicit SerialTty(std::filesystem::path device,
                     std::filesystem::path usbSerialDevices = "/sys/bus/usb-serial/devices",
                     std::filesystem::path devicesById = "/dev/serial/by-id");
  ~SerialTty() override;

  UartRate Open(int baud) override;
  // Throws PortError when the latency timer cannot be put back.
  void Close() override;
  std::string Name() const override { return device_.string(); }

  void Write(std::span<const std::uint8_t> bytes) override;
  void Drain() override;
  void Discard() override;
  void HoldTxLow(bool low) override;

  void SetPin(ModemOutput output, bool high) override;
  void SetPinAndDiscardFromTrap(ModemOutput output, bool high) noexcept override;
  ModemPins ReadPins() override;
  std::optional<ModemCounts> ReadCounts() override;

  std::int64_t StatusReportInterval() const override;
  std::int64_t ShortenStatusReports(std::int64_t interval) override;

 private:
  std::filesystem::path device_;
  std::filesystem::path devicesById_;
  StatusReports reports_;
  int fd_ = -1;
  // ns, as found at the open or set since: read while listening, it costs
  // no look at the kernel's folders.
  std::int64_t reportInterval_ = 0;
};

}  // namespace track::serial
