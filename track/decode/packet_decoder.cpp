// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/packet_decoder.h"

namespace track::decode {
namespace {

bool Overlap(const Packet& a, const Packet& b) { return a.startBit < b.end && b.startBit < a.end; }

bool Better(const Packet& a, const Packet& b) {
  if (a.ok() != b.ok()) return a.ok();
  if (a.size != b.size) return a.size > b.size;
  return a.startBit <= b.startBit;
}

}  // namespace

PacketDecoder::PacketDecoder(const BitRules& rules, DecodeListener& out)
    : out_(out), readers_{AlignedReader(rules, false), AlignedReader(rules, true)} {}

void PacketDecoder::OnHalfBit(const HalfBit& half) {
  for (int reader = 0; reader < 2; ++reader) {
    if (auto packet = readers_[reader].Feed(half)) Take(reader, *packet);
  }
  Settle(false);
}

void PacketDecoder::OnPowerOff(Picoseconds at) {
  StopReaders(at, FaultKind::kPowerCut);
  powered_ = false;
  powerOffAt_ = at;
}

void PacketDecoder::OnPowerOn(Picoseconds at) {
  if (!powered_) out_.OnPowerCut({powerOffAt_, at, false});
  powered_ = true;
}

void PacketDecoder::OnEnd(Picoseconds at) {
  StopReaders(at, FaultKind::kTraceEnd);
  if (!powered_) out_.OnPowerCut({powerOffAt_, at, true});
}

void PacketDecoder::SendGoodPacketsNow() {
  Settle(false);
  for (;;) {
    int first = -1;
    for (int reader = 0; reader < 2; ++reader) {
      const auto& held = held_[reader];
      if (held && held->ok() && (first < 0 || held->startBit < held_[first]->startBit))
        first = reader;
    }
    if (first < 0) return;
    out_.OnPacket(*held_[first]);
    held_[first].reset();
  }
}

void PacketDecoder::StopReaders(Picoseconds at, FaultKind why) {
  for (int reader = 0; reader < 2; ++reader) {
    if (auto packet = readers_[reader].Stop(at, why)) Take(reader, *packet);
  }
  Settle(true);
}

void PacketDecoder::Take(int reader, const Packet& packet) {
  // A reader with a packet still held has moved on past it: that one can
  // wait no longer for a rival.
  if (held_[reader]) Settle(true);
  held_[reader] = packet;
}

// Drops the worse of two rival readings, then sends out, earliest first,
// every held packet that the other reader cannot rival any more: it is not
// in a packet, or in one that began after the held packet ended.
void PacketDecoder::Settle(bool everythingRead) {
  if (held_[0] && held_[1] && Overlap(*held_[0], *held_[1])) {
    held_[Better(*held_[0], *held_[1]) ? 1 : 0].reset();
  }
  for (;;) {
    int first = -1;
    for (int reader = 0; reader < 2; ++reader) {
      if (held_[reader] && (first < 0 || held_[reader]->startBit < held_[first]->startBit))
        first = reader;
    }
    if (first < 0) return;
    const auto rival = readers_[1 - first].readingSince();
    if (!everythingRead && rival && *rival < held_[first]->end) return;
    out_.OnPacket(*held_[first]);
    held_[first].reset();
  }
}

}  // namespace track::decode
