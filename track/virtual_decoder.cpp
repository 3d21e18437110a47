// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual_decoder.h"

#include <algorithm>

#include "track/decode/meaning.h"

namespace track {
namespace {

constexpr decode::Picoseconds kToleratedJitter = 20 * decode::kMicrosecond;
constexpr std::int64_t kPicosecondsPerNanosecond = 1000;

bool IsReset(std::span<const std::uint8_t> payload) {
  return payload.size() == 2 && payload[0] == 0x00 && payload[1] == 0x00;
}

// A direct-mode packet, 0111CCAA and two more bytes. Outside service mode
// only the long preamble tells one from a packet to locomotives 112 to 127;
// once in service mode, a decoder takes the form alone, so one write whose
// preamble the machine shortened does not throw it out of service mode.
bool IsServicePacket(const decode::Packet& packet) {
  return decode::HasServiceModeForm(packet.bytes());
}

}  // namespace

VirtualDecoder::VirtualDecoder(int address, bool answers)
    : rules_(kToleratedJitter),
      packets_(rules_, *this),
      splitter_(true, {&packets_}),
      answers_(answers) {
  state_.address = address;
}

void VirtualDecoder::OnLines(std::int64_t time, std::uint8_t lines) {
  latest_ = time;
  splitter_.OnStep({time * kPicosecondsPerNanosecond, lines});
}

bool VirtualDecoder::Answering(std::int64_t time) const {
  return answerFrom_ && *answerFrom_ <= time && time < *answerFrom_ + kAnswerLength;
}

void VirtualDecoder::OnPacket(const decode::Packet& packet) {
  if (!packet.ok()) {
    ++badPackets_;
    return;
  }
  ++goodPackets_;
  const auto payload = packet.bytes().first(packet.size - 1u);
  if (IsReset(payload)) {
    serviceMode_ = true;
    lastService_.reset();
    return;
  }
  if (serviceMode_ && IsServicePacket(packet)) return OnServicePacket(packet);
  serviceMode_ = false;
  lastService_.reset();
  OnOperationsPacket(payload);
}

void VirtualDecoder::OnPowerCut(const decode::PowerCut&) {
  serviceMode_ = false;
  lastService_.reset();
  state_.speedStep = 0;
}

// 0111CCAA AAAAAAAA DDDDDDDD: CC 11 writes the byte, 01 verifies it, 10
// works on one bit (111KDBBB: K write, D the value, BBB the position).
void VirtualDecoder::OnServicePacket(const decode::Packet& packet) {
  const std::array<std::uint8_t, 4> bytes{packet.data[0], packet.data[1], packet.data[2],
                                          packet.data[3]};
  repeats_ = lastService_ == bytes ? repeats_ + 1 : 1;
  lastService_ = bytes;
  const int cv = (((bytes[0] & 0x03) << 8) | bytes[1]) + 1;
  if (cv != 1) return;  // the only CV this decoder has
  const int instruction = (bytes[0] >> 2) & 0x03;
  const std::uint8_t data = bytes[2];
  const bool bitWrite = instruction == 0x02 && (data & 0xF0) == 0xF0;
  if (instruction == 0x03 || bitWrite) {
    // A write is taken on the second identical packet, and answered once.
    if (repeats_ != 2) return;
    std::uint8_t value = data;
    if (bitWrite) {
      const int position = data & 0x07;
      const bool set = (data & 0x08) != 0;
      value = static_cast<std::uint8_t>((state_.address & ~(1 << position)) |
                                        (set ? 1 << position : 0));
    }
    state_.address = value;
    return Answer(packet);
  }
  if (Matches(bytes)) Answer(packet);
}

bool VirtualDecoder::Matches(std::span<const std::uint8_t> bytes) {
  const int instruction = (bytes[0] >> 2) & 0x03;
  const std::uint8_t data = bytes[2];
  if (instruction == 0x01) return data == state_.address;
  if (instruction == 0x02 && (data & 0xF0) == 0xE0) {
    const int position = data & 0x07;
    return ((state_.address >> position) & 1) == ((data >> 3) & 1);
  }
  return false;
}

void VirtualDecoder::Answer(const decode::Packet& packet) {
  if (!answers_) return;
  // The reading of a packet may settle only some half-bits after its end:
  // the answer begins once the decoder has it, never before.
  const std::int64_t from =
      std::max(packet.end / kPicosecondsPerNanosecond + kAnswerDelay, latest_);
  // One answer at a time: a pulse is not drawn again while it lasts.
  if (Answering(from)) return;
  answerFrom_ = from;
  ++answersGiven_;
}

// 01DCSSSS: direction D, speed in 28 steps with C its lowest bit (0 and 1
// stop, 2 and 3 stop at once, 4 to 31 are steps 1 to 28). 100DDDDD: F0 in
// the fifth bit, then F4, F3, F2, F1.
void VirtualDecoder::OnOperationsPacket(std::span<const std::uint8_t> payload) {
  if (payload.size() != 2) return;
  if (payload[0] != 0 && payload[0] != state_.address) return;
  const std::uint8_t instruction = payload[1];
  if ((instruction & 0xC0) == 0x40) {
    const int value = ((instruction & 0x0F) << 1) | ((instruction >> 4) & 1);
    state_.speedStep = std::max(0, value - 3);
    state_.forward = (instruction & 0x20) != 0;
  } else if ((instruction & 0xE0) == 0x80) {
    state_.functions = {(instruction & 0x10) != 0, (instruction & 0x01) != 0,
                        (instruction & 0x02) != 0};
  }
}

std::string VirtualDecoder::Describe() const {
  std::string text = "loco virtuelle : adresse " + std::to_string(state_.address) + ", ";
  text += state_.speedStep == 0 ? std::string("arrêt")
                                : "vitesse " + std::to_string(state_.speedStep) + " sur 28";
  text += state_.forward ? ", marche avant, " : ", marche arrière, ";
  std::string on;
  for (int function = 0; function < 3; ++function) {
    if (state_.functions[static_cast<std::size_t>(function)])
      on += (on.empty() ? "F" : " F") + std::to_string(function);
  }
  return text + (on.empty() ? "fonctions éteintes" : on + " allumée" + (on.size() > 2 ? "s" : ""));
}

}  // namespace track
