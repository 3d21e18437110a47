// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/runs.h"

#include <algorithm>

#include "track/decode/meaning.h"

namespace track::decode {
namespace {

bool SameReception(const Packet& a, const Packet& b) {
  return a.fault == b.fault && std::ranges::equal(a.bytes(), b.bytes());
}

}  // namespace

void RunGrouper::OnPacket(const Packet& packet) {
  ++packets_;
  if (!packet.ok()) ++badPackets_;
  std::string meaning = DescribePacket(packet);
  if (run_ && SameReception(run_->first, packet) && run_->meaning == meaning) {
    ++run_->count;
    run_->lastStart = packet.start;
    return;
  }
  Finish();
  run_ = PacketRun{packet, 1, packet.start, std::move(meaning), DescribeFault(packet.fault)};
}

void RunGrouper::OnPowerCut(const PowerCut& cut) {
  Finish();
  out_.OnPowerCut(cut);
}

void RunGrouper::OnAck(const AckPulse& pulse) {
  if (!run_) return;
  ++run_->acks;
  run_->longestAck = std::max(run_->longestAck, pulse.end - pulse.start);
}

void RunGrouper::Finish() {
  if (!run_) return;
  out_.OnRun(*run_);
  run_.reset();
}

}  // namespace track::decode
