// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port_choice.h"

#include "track/port/direct_io_port.h"
#include "track/port/ppdev_port.h"
#include "track/serial/serial_tty.h"

namespace track {
namespace {

ChosenPort VirtualSerialAdapterFor(const PortChoice& choice, const AckLine& ack) {
  VirtualSerialSetup setup;
  setup.power = choice.power;
  setup.ack = ack;
  setup.decoderAddress = choice.decoderAddress;
  setup.decoderAnswers = choice.decoderAnswers;
  setup.statusReportInterval = choice.statusReportInterval;
  auto adapter = std::make_unique<VirtualSerialAdapter>(setup);
  VirtualSerialAdapter* const virtualSerial = adapter.get();
  auto port = std::make_unique<serial::SerialPort>(std::move(adapter), choice.power);
  serial::SerialPort* const serialPort = port.get();
  return {std::move(port), nullptr, serialPort, virtualSerial};
}

}  // namespace

ChosenPort MakePort(const PortChoice& choice, const AckLine& ack) {
  switch (choice.kind) {
    case PortChoice::Kind::kDirectIo: return {std::make_unique<DirectIoPort>()};
    case PortChoice::Kind::kVirtual: {
      auto port = std::make_unique<VirtualPort>(ack, choice.decoderAddress, choice.decoderAnswers);
      VirtualPort* const virtualPort = port.get();
      return {std::move(port), virtualPort};
    }
    case PortChoice::Kind::kSerial: {
      auto port = std::make_unique<serial::SerialPort>(
          std::make_unique<serial::SerialTty>(choice.device), choice.power);
      serial::SerialPort* const serialPort = port.get();
      return {std::move(port), nullptr, serialPort};
    }
    case PortChoice::Kind::kVirtualSerial: return VirtualSerialAdapterFor(choice, ack);
    case PortChoice::Kind::kPpdev: break;
  }
  return {std::make_unique<PpdevPort>(choice.device)};
}

}  // namespace track
