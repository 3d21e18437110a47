// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/runs.h"

#include <algorithm>

#include "track/decode/meaning.h"

namespace track::decode {
namespace {

bool SameReception(const Packet& a, const Packet& b) {
  return a.fault == b.fault && TakenBySomeDecodersOnly(a) == TakenBySomeDecodersOnly(b) &&
         std::ranges::equal(a.bytes(), b.bytes());
}

void NoteShortPreamble(int preamble, int& shortest) {
  shortest = shortest == 0 ? preamble : std::min(shortest, preamble);
}

}  // namespace

void RunGrouper::OnPacket(const Packet& packet) {
  ++packets_;
  if (!packet.ok()) ++badPackets_;
  const bool shortForAStation = ShortForAStation(packet);
  if (shortForAStation) {
    ++shortPreambles_;
    NoteShortPreamble(packet.preamble, shortestPreamble_);
  }
  std::string meaning = DescribePacket(packet);
  if (!run_ || !SameReception(run_->first, packet) || run_->meaning != meaning) {
    Finish();
    run_ = PacketRun{packet, 0, packet.start, std::move(meaning), DescribeFault(packet.fault)};
  }
  ++run_->count;
  run_->lastStart = packet.start;
  if (shortForAStation) {
    ++run_->shortPreambles;
    NoteShortPreamble(packet.preamble, run_->shortestPreamble);
  }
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
