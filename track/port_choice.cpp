// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port_choice.h"

#include "track/port/direct_io_port.h"
#include "track/port/port_error.h"
#include "track/port/ppdev_port.h"

namespace track {

ChosenPort MakePort(const PortChoice& choice, const AckLine& ack) {
  switch (choice.kind) {
    case PortChoice::Kind::kDirectIo: return {std::make_unique<DirectIoPort>()};
    case PortChoice::Kind::kVirtual: {
      auto port = std::make_unique<VirtualPort>(ack, choice.decoderAddress, choice.decoderAnswers);
      VirtualPort* const virtualPort = port.get();
      return {std::move(port), virtualPort};
    }
    case PortChoice::Kind::kSerial:
    case PortChoice::Kind::kVirtualSerial:
      throw PortError(choice.device.string(), 0,
                      "la ligne série n'est pas encore prise en charge par ce poste : utilisez le "
                      "port parallèle (--port) ou la voie virtuelle (--virtual).");
    case PortChoice::Kind::kPpdev: break;
  }
  return {std::make_unique<PpdevPort>(choice.device)};
}

}  // namespace track
