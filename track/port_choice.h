// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "track/port/ack_line.h"
#include "track/port/port.h"
#include "track/serial/serial_port.h"
#include "track/virtual/virtual_port.h"
#include "track/virtual/virtual_serial_adapter.h"

namespace track {

// Which driver the command line asked for. Only the driver differs between
// them; the rest of the program cannot tell.
struct PortChoice {
  enum class Kind { kPpdev, kDirectIo, kVirtual, kSerial, kVirtualSerial };
  Kind kind = Kind::kPpdev;
  // For ppdev, empty: the port at address 888; for a serial line, the tty.
  std::filesystem::path device;
  // On a serial line, real or virtual: the output the booster's enable
  // hangs on.
  serial::PowerLine power = {};
  // The virtual serial adapter's status reports, ns apart; 0: at once.
  std::int64_t statusReportInterval = 0;
  // The decoder on the virtual track: its CV 1 at start, and whether it
  // answers service-mode packets.
  int decoderAddress = 3;
  bool decoderAnswers = true;

  bool serialLine() const { return kind == Kind::kSerial || kind == Kind::kVirtualSerial; }
};

// The driver chosen, and the same driver seen as what it is when the
// station needs to know: the virtual port or the virtual serial adapter,
// whose decoder's locomotive the station shows, and a serial line, which
// takes a signal of its own.
struct ChosenPort {
  std::unique_ptr<Port> driver;
  VirtualPort* virtualPort = nullptr;
  serial::SerialPort* serialPort = nullptr;
  VirtualSerialAdapter* virtualSerial = nullptr;
};

// `ack`: where the virtual port, or the virtual serial adapter, shows its
// acknowledgement line.
ChosenPort MakePort(const PortChoice& choice, const AckLine& ack = {});

}  // namespace track
