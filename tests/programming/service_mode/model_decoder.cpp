// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/programming/service_mode/model_decoder.h"

#include "track/ack/acknowledgement.h"

namespace service_mode_test {

using testing_support::SignalEvent;
using track::kMillisecond;

std::uint8_t ByteOf(const dcc::BitCells& cells) {
  int value = 0;
  for (const auto cell : cells) value = value << 1 | (cell != 0 ? 1 : 0);
  return static_cast<std::uint8_t>(value);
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
  if (packet.bytes.size() != 4 || packet.count < 20) return;
  const std::uint8_t first = ByteOf(packet.bytes[0]);
  if ((first & 0xF0) != 0x70) return;
  const int cv = ((first & 0x03) << 8 | ByteOf(packet.bytes[1])) + 1;
  const int instruction = (first >> 2) & 0x03;
  const std::uint8_t data = ByteOf(packet.bytes[2]);
  if (cv == lacking) return;
  bool answer = answersEverything;
  if (instruction == 0x03 || (instruction == 0x02 && (data & 0xF0) == 0xF0)) {
    answer = answer || (repeats_ == 2 && takesWrites && Write(cv, instruction, data));
  } else if (Matches(cv, instruction, data)) {
    if (deafTo > 0) {
      --deafTo;
    } else {
      answer = true;
    }
  }
  if (answer && answers) pulseFrom = signal_.now() + kMillisecond;
}

bool ModelDecoder::Matches(int cv, int instruction, std::uint8_t data) const {
  const std::uint8_t held = cvs[static_cast<std::size_t>(cv)];
  if (instruction == 0x01) return data == held;
  if (instruction != 0x02 || (data & 0xF0) != 0xE0) return false;
  return ((held >> (data & 0x07)) & 1) == ((data >> 3) & 1);
}

bool ModelDecoder::Write(int cv, int instruction, std::uint8_t data) {
  std::uint8_t& held = cvs[static_cast<std::size_t>(cv)];
  if (instruction == 0x03) {
    held = data;
  } else {
    const int bit = 1 << (data & 0x07);
    held = static_cast<std::uint8_t>((data & 0x08) != 0 ? held | bit : held & ~bit);
  }
  return true;
}

}  // namespace service_mode_test
