// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "track/port/port.h"

namespace track {

// The parallel port through the kernel's ppdev driver (/dev/parportN, group
// lp on Debian). Claims the port exclusively when no other driver holds it,
// shared otherwise, and releases it when destroyed.
class PpdevPort final : public Port {
 public:
  // An empty device means the /dev/parportN whose base address is 888.
  explicit PpdevPort(std::filesystem::path device = {},
                     std::filesystem::path parportInfo = "/proc/sys/dev/parport");
  ~PpdevPort() override;

  void Open() override;
  void Write(std::uint8_t value) override;
  void WriteFromTrap(std::uint8_t value) noexcept override;
  std::uint8_t ReadStatus() override;
  void Close() override;
  std::string Name() const override;

 private:
  std::filesystem::path device_;
  std::filesystem::path parportInfo_;
  int fd_ = -1;
};

// The device of the parallel port at `base`, as the kernel lists its ports
// under `parportInfo` (one folder parportN each, with base-addr holding the
// base in decimal, a tab and a second number). Throws PortError when the
// kernel has no parallel-port support or no port at that address.
std::filesystem::path FindParportAt(unsigned base, const std::filesystem::path& parportInfo);

}  // namespace track
