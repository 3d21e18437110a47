// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port_choice.h"

#include "track/port/direct_io_port.h"
#include "track/port/ppdev_port.h"
#include "track/virtual/virtual_port.h"

namespace track {

std::unique_ptr<Port> MakePort(const PortChoice& choice, const AckLine& ack) {
  switch (choice.kind) {
    case PortChoice::Kind::kDirectIo: return std::make_unique<DirectIoPort>();
    case PortChoice::Kind::kVirtual:
      return std::make_unique<VirtualPort>(ack, choice.decoderAddress, choice.decoderAnswers);
    case PortChoice::Kind::kPpdev: break;
  }
  return std::make_unique<PpdevPort>(choice.device);
}

}  // namespace track
