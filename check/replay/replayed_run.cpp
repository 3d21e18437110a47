// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/replay/replayed_run.h"

#include "check/replay/replay.h"
#include "dcc/cells.h"
#include "programming/packets.h"
#include "programming/script.h"
#include "track/signal/good_packets.h"

namespace replay {

using programming::AddressFile;
using programming::BitCells;
using programming::FunctionFor;
using programming::kF1OnCells;
using programming::NewAddressCellsFor;
using programming::PacketCells;
using programming::PacketOf;
using programming::Phase;
using programming::Script;
using programming::SendPacketWithGap;
using programming::SendPowerCut;
using programming::WriteCheckCellsFor;

namespace {

constexpr std::int16_t kStoredAddress = 3;
constexpr std::int16_t kNewAddress = 5;

// The script's phases as its table has them, the same packets in the same
// frames, without the files and the window around them: the address the
// phase that reads loco1.txt back finds there is the new one.
class ScriptPackets {
 public:
  ScriptPackets(track::Signal& signal, ReplayedProgramming& outcome)
      : signal_(signal), outcome_(outcome) {}

  void Run(const Phase& phase) {
    if (phase.addressFile == AddressFile::kReadBack) address_ = NewAddressCellsFor(kNewAddress);
    function_ = FunctionFor(phase, function_);
    const auto packet = PacketOf(phase.sends, Cells());
    if (!packet) return SendPowerCut(signal_, phase);
    track::SendGoodPackets(signal_, phase.name, phase.times, outcome_.resent, [&] {
      ++outcome_.sent;
      return SendPacketWithGap(signal_, *packet);
    });
  }

 private:
  PacketCells Cells() const {
    const BitCells newAddress = NewAddressCellsFor(kNewAddress);
    return {address_, function_, dcc::XorCells({address_, function_}), newAddress,
            WriteCheckCellsFor(newAddress)};
  }

  track::Signal& signal_;
  ReplayedProgramming& outcome_;
  BitCells address_ = NewAddressCellsFor(kStoredAddress);
  BitCells function_ = kF1OnCells;
};

}  // namespace

ReplayedProgramming ReplayAddressProgramming(const track::StallProfile& profile, bool planning,
                                             track::RealtimeBreaks breaks) {
  ReplayedProgramming outcome;
  const auto script = [&](track::Signal& signal, const ReplayTime&) {
    ScriptPackets packets(signal, outcome);
    for (const Phase& phase : Script()) {
      try {
        packets.Run(phase);
      } catch (const track::TimingLost&) {
        outcome.stoppedAt = phase.name;
        return;
      }
    }
    outcome.completed = true;
  };
  const ReplayedLine line = ReplayWith(profile, planning, script, breaks);
  outcome.length = line.length;
  outcome.received = line.received;
  outcome.delayed = line.delayed;
  return outcome;
}

}  // namespace replay
