// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port_choice.h"

#include "track/port/direct_io_port.h"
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
    case PortChoice::Kind::kPpdev: break;
  }
  return {std::make_unique<PpdevPort>(choice.device)};
}

}  // namespace track
