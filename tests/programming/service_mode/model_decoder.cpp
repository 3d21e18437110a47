// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/programming/service_mode/model_decoder.h"

#include "dcc/packet_bits.h"
#include "dcc/preambles.h"
#include "track/ack/acknowledgement.h"

namespace service_mode_test {

using testing_support::SignalEvent;
using track::kMillisecond;

dcc::ServicePacket ServicePacketOf(const SignalEvent& packet) {
  if (packet.bytes.size() != dcc::kDirectModeBytes) return {};
  std::array<std::uint8_t, dcc::kDirectModeBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = dcc::ByteOnTrack(packet.bytes[i]);
  return dcc::HasServiceModeForm(bytes) ? dcc::ParseServicePacket(bytes) : dcc::ServicePacket{};
}

ModelDecoder::ModelDecoder(testing_support::RecordedSignal& signal) : signal_(signal) {
  signal.onEvent = [this](const SignalEvent& event) {
    if (event.kind == SignalEvent::Kind::kPacket) OnPacket(event);
  };
  signal.ackLine = [this](std::int64_t time) {
    return pulseFrom && *pulseFrom <= time && time < *pulseFrom + pulseLength;
  };
}

void ModelDecoder::OnPacket(const SignalEvent& packet) {
  // A spoilt packet never reached it.
  if (packet.spoilt) return;
  repeats_ = last_ && last_->bytes == packet.bytes ? repeats_ + 1 : 1;
  last_ = packet;
  if (packet.count < dcc::kLongPreamble) return;
  const dcc::ServicePacket service = ServicePacketOf(packet);
  if (service.kind == dcc::ServiceKind::kNone) return;
  if (service.cv == lacking) return;
  bool answer = answersEverything;
  if (service.IsWrite()) {
    answer = answer || (repeats_ == 2 && takesWrites && Write(service));
  } else if (Matches(service)) {
    if (deafTo > 0) {
      --deafTo;
    } else {
      answer = true;
    }
  }
  if (answer && answers) pulseFrom = signal_.now() + kMillisecond;
}

bool ModelDecoder::Matches(const dcc::ServicePacket& service) const {
  const std::uint8_t held = cvs[static_cast<std::size_t>(service.cv)];
  if (service.kind == dcc::ServiceKind::kVerifyByte) return service.data == held;
  if (service.kind != dcc::ServiceKind::kVerifyBit) return false;
  return (((held >> service.bit) & 1) != 0) == service.bitValue;
}

bool ModelDecoder::Write(const dcc::ServicePacket& service) {
  std::uint8_t& held = cvs[static_cast<std::size_t>(service.cv)];
  if (service.kind == dcc::ServiceKind::kWriteByte) {
    held = service.data;
  } else {
    const int bit = 1 << service.bit;
    held = static_cast<std::uint8_t>(service.bitValue ? held | bit : held & ~bit);
  }
  return true;
}

}  // namespace service_mode_test
