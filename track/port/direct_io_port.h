// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "track/port/port.h"

namespace track {

// The data register written directly with outb at I/O address 888, and
// the status register read with inb at 889. Needs
// root or CAP_SYS_RAWIO and an x86 processor; for machines where ppdev is
// missing. Offered only when asked for.
class DirectIoPort final : public Port {
 public:
  ~DirectIoPort() override;

  void Open() override;
  void Write(std::uint8_t value) override;
  void WriteFromTrap(std::uint8_t value) noexcept override { Write(value); }
  std::uint8_t ReadStatus() override;
  void Close() override;
  std::string Name() const override;

 private:
  bool granted_ = false;
};

}  // namespace track
