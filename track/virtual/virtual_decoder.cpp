// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_decoder.h"

#include <algorithm>

#include "dcc/service_packets.h"

namespace track {
namespace {

// The port's times are the clock's own: no sampling widens the limits.
constexpr decode::Picoseconds kExactTimes = 0;
constexpr std::int64_t kPicosecondsPerNanosecond = 1000;

// The first byte of a long address: 192 + (10239 >> 8) at the most.
constexpr int kLastLongAddressByte = dcc::kLongAddressMark + (dcc::kHighestLongAddress >> 8);

// A direct-mode packet, 0111CCAA and two more bytes. Outside service mode
// only the long preamble tells one from a packet to locomotives 112 to 127;
// once in service mode, a decoder takes the form alone, so one write whose
// preamble the machine shortened does not throw it out of service mode.
bool IsServicePacket(const decode::Packet& packet) {
  return dcc::HasServiceModeForm(packet.bytes());
}

// Functions `count` from `first`, from the low bits of `bits` up.
void SetFunctions(LocomotiveState& state, int first, int count, unsigned bits) {
  for (int i = 0; i < count; ++i)
    state.functions[static_cast<std::size_t>(first + i)] = ((bits >> i) & 1) != 0;
}

}  // namespace

VirtualDecoder::VirtualDecoder(int address, bool answers)
    : rules_(kExactTimes),
      packets_(rules_, *this),
      splitter_(true, {&packets_}),
      cvs_(address),
      answers_(answers) {
  state_.address = cvs_.AddressInUse();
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
  const std::int64_t end = packet.end / kPicosecondsPerNanosecond;
  if (serviceMode_ && end - lastValid_ > kServiceModeLapse) {
    LeaveServiceMode();
    lapsed_ = true;
  }
  const auto payload = packet.bytes().first(packet.size - 1u);
  if (dcc::ParseServicePacket(packet.bytes()).kind == dcc::ServiceKind::kReset) {
    serviceMode_ = true;
    lapsed_ = false;
    lastValid_ = end;
    lastService_.reset();
    return;
  }
  if (serviceMode_ && IsServicePacket(packet)) {
    lastValid_ = end;
    return OnServicePacket(packet);
  }
  if (lapsed_ && IsServicePacket(packet)) ++lateServicePackets_;
  LeaveServiceMode();
  OnOperationsPacket(payload);
}

void VirtualDecoder::LeaveServiceMode() {
  serviceMode_ = false;
  lastService_.reset();
}

void VirtualDecoder::OnPowerCut(const decode::PowerCut&) {
  LeaveServiceMode();
  lapsed_ = false;
  state_.speedStep = 0;
}

void VirtualDecoder::OnServicePacket(const decode::Packet& packet) {
  const std::array<std::uint8_t, 4> bytes{packet.data[0], packet.data[1], packet.data[2],
                                          packet.data[3]};
  repeats_ = lastService_ == bytes ? repeats_ + 1 : 1;
  lastService_ = bytes;
  const dcc::ServicePacket service = dcc::ParseServicePacket(bytes);
  if (service.IsWrite()) {
    // A write is taken on the second identical packet, and answered once.
    if (repeats_ != 2) return;
    if (service.kind == dcc::ServiceKind::kWriteByte)
      return Write(packet, service.cv, service.data);
    const int mask = 1 << service.bit;
    const int held = cvs_.Get(service.cv);
    return Write(packet, service.cv,
                 static_cast<std::uint8_t>(service.bitValue ? held | mask : held & ~mask));
  }
  if (Matches(service)) Answer(packet);
}

void VirtualDecoder::Write(const decode::Packet& packet, int cv, std::uint8_t value) {
  if (!cvs_.Write(cv, value)) return;
  state_.address = cvs_.AddressInUse();
  Answer(packet);
}

bool VirtualDecoder::Matches(const dcc::ServicePacket& service) const {
  const std::uint8_t held = cvs_.Get(service.cv);
  if (service.kind == dcc::ServiceKind::kVerifyByte) return service.data == held;
  if (service.kind == dcc::ServiceKind::kVerifyBit)
    return (((held >> service.bit) & 1) != 0) == service.bitValue;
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

// The instruction of a packet for this locomotive: after the broadcast
// address 0, after its short address (CV 1, while CV 29 keeps the long one
// off), or after its long address, 11AAAAAA AAAAAAAA (while CV 29 has it
// on). Empty for a packet to another locomotive.
VirtualDecoder::Bytes VirtualDecoder::InstructionForMe(Bytes payload) const {
  const std::uint8_t first = payload[0];
  if (first == 0) return payload.subspan(1);
  const bool longInUse = cvs_.LongAddressInUse();
  if (first <= dcc::kHighestShortAddress)
    return !longInUse && first == state_.address ? payload.subspan(1) : Bytes{};
  const bool longForm =
      first >= dcc::kLongAddressMark && first <= kLastLongAddressByte && payload.size() >= 3;
  if (!longForm || !longInUse) return {};
  const int address = ((first & 0x3F) << 8) | payload[1];
  return address == state_.address ? payload.subspan(2) : Bytes{};
}

void VirtualDecoder::OnOperationsPacket(Bytes payload) {
  if (payload.empty()) return;
  const auto instructions = InstructionForMe(payload);
  if (instructions.size() == 3 && (instructions[0] & 0xF0) == 0xE0)
    return OnWriteOnMain(instructions);
  lastMainAccess_.reset();
  if (instructions.size() == 1 || instructions.size() == 2) OnInstruction(instructions);
}

// 01DCSSSS: direction D, speed in 28 steps with C its lowest bit (0 and 1
// stop, 2 and 3 stop at once, 4 to 31 are steps 1 to 28). 00111111
// DSSSSSSS: 128 steps, S 0 stop, 1 stop at once, 2 to 127 steps 1 to 126.
// 100DDDDD: F0 in the fifth bit, then F4, F3, F2, F1; 1011 F8 F7 F6 F5;
// 1010 F12 F11 F10 F9; 11011110 then F20 to F13; 11011111 then F28 to F21.
void VirtualDecoder::OnInstruction(Bytes instructions) {
  const std::uint8_t instruction = instructions[0];
  const bool pair = instructions.size() == 2;
  if (!pair && (instruction & 0xC0) == 0x40) {
    const int value = ((instruction & 0x0F) << 1) | ((instruction >> 4) & 1);
    state_.speedStep = std::max(0, value - 3);
    state_.forward = (instruction & 0x20) != 0;
    state_.topStep = 28;
  } else if (pair && instruction == 0x3F) {
    state_.speedStep = std::max(0, (instructions[1] & 0x7F) - 1);
    state_.forward = (instructions[1] & 0x80) != 0;
    state_.topStep = 126;
  } else if (!pair && (instruction & 0xE0) == 0x80) {
    state_.functions[0] = (instruction & 0x10) != 0;
    SetFunctions(state_, 1, 4, instruction);
  } else if (!pair && (instruction & 0xF0) == 0xB0) {
    SetFunctions(state_, 5, 4, instruction);
  } else if (!pair && (instruction & 0xF0) == 0xA0) {
    SetFunctions(state_, 9, 4, instruction);
  } else if (pair && instruction == 0xDE) {
    SetFunctions(state_, 13, 8, instructions[1]);
  } else if (pair && instruction == 0xDF) {
    SetFunctions(state_, 21, 8, instructions[1]);
  }
}

// 1110CCVV VVVVVVVV DDDDDDDD, the CV less one in the ten bits V: CC 11
// writes the byte D, CC 10 with D 1111VBBB writes the bit BBB. Taken on the
// second identical packet in a row, as in service mode.
void VirtualDecoder::OnWriteOnMain(Bytes instruction) {
  const std::array<std::uint8_t, 3> bytes{instruction[0], instruction[1], instruction[2]};
  mainAccessRepeats_ = lastMainAccess_ == bytes ? mainAccessRepeats_ + 1 : 1;
  lastMainAccess_ = bytes;
  if (mainAccessRepeats_ != 2) return;
  const int cv = ((bytes[0] & 0x03) << 8 | bytes[1]) + 1;
  const int kind = (bytes[0] >> 2) & 0x03;
  if (kind == 0x03) {
    cvs_.Write(cv, bytes[2]);
  } else if (kind == 0x02 && (bytes[2] & 0xF0) == 0xF0) {
    const int mask = 1 << (bytes[2] & 0x07);
    const int held = cvs_.Get(cv);
    cvs_.Write(cv, static_cast<std::uint8_t>((bytes[2] & 0x08) != 0 ? held | mask : held & ~mask));
  }
  state_.address = cvs_.AddressInUse();
}

std::string VirtualDecoder::Describe() const {
  std::string text = "loco virtuelle : adresse " + std::to_string(state_.address) +
                     (cvs_.LongAddressInUse() ? " (longue), " : ", ");
  text += state_.speedStep == 0 ? std::string("arrêt")
                                : "vitesse " + std::to_string(state_.speedStep) + " sur " +
                                      std::to_string(state_.topStep);
  text += state_.forward ? ", marche avant, " : ", marche arrière, ";
  std::string on;
  int lit = 0;
  for (std::size_t function = 0; function < state_.functions.size(); ++function) {
    if (!state_.functions[function]) continue;
    on += (on.empty() ? "F" : " F") + std::to_string(function);
    ++lit;
  }
  text += on.empty() ? "fonctions éteintes" : on + " allumée" + (lit > 1 ? "s" : "");
  if (lateServicePackets_ == 0) return text;
  return text + " ; " + std::to_string(lateServicePackets_) +
         (lateServicePackets_ == 1 ? " paquet de service ignoré, arrivé"
                                   : " paquets de service ignorés, arrivés") +
         " plus de 20 ms après le dernier paquet valide, quand le décodeur avait déjà quitté le "
         "mode service";
}

}  // namespace track
