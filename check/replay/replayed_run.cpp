// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/replay/replayed_run.h"

#include <array>

#include "dcc/cells.h"
#include "programming/packets.h"
#include "programming/script.h"
#include "track/signal/good_packets.h"
#include "check/replay/replay.h"

namespace programming {
namespace {

constexpr std::int16_t kStoredAddress = 3;
constexpr std::int16_t kNewAddress = 5;

// The script's packets, with the same frames and bytes, without the files
// and the window around them.
class ScriptPackets {
 public:
  ScriptPackets(track::Signal& signal, ReplayedProgramming& outcome)
      : signal_(signal), outcome_(outcome) {}

  void Run(const Phase& phase) {
    if (phase.addressFile == AddressFile::kReadBack) address_ = NewAddressCellsFor(kNewAddress);
    if (phase.function == F1::kOn) function_ = kF1OnCells;
    if (phase.function == F1::kOff) function_ = kF1OffCells;
    switch (phase.sends) {
      case Sends::kFunctionPacket: {
        const std::array bytes{address_, function_, dcc::XorCells({address_, function_})};
        return Send(phase, kFunctionFrame, bytes);
      }
      case Sends::kResetPacket: {
        constexpr std::array bytes{kResetCells, kResetCells, kResetCells};
        return Send(phase, kResetFrame, bytes);
      }
      case Sends::kWritePacket: {
        const BitCells data = NewAddressCellsFor(kNewAddress);
        const std::array bytes{WriteInstructionCells, WriteCvCells, data, WriteCheckCellsFor(data)};
        return Send(phase, kWriteFrame, bytes);
      }
      case Sends::kPowerCut:
        for (int i = 0; i < phase.times; ++i) signal_.WriteLines(kPowerOff);
        return;
    }
  }

 private:
  void Send(const Phase& phase, const Frame& frame, std::span<const BitCells> bytes) {
    track::SendGoodPackets(signal_, phase.name, phase.times, outcome_.resent, [&] {
      ++outcome_.sent;
      const bool whole = signal_.SendPacket(frame.preamble, bytes);
      signal_.SendGap(frame.zeroBitsAfter);
      return whole;
    });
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
  const auto script = [&](track::Signal& signal, const track::ReplayTime&) {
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
  const track::ReplayedLine line = track::ReplayWith(profile, planning, script, breaks);
  outcome.length = line.length;
  outcome.received = line.received;
  outcome.delayed = line.delayed;
  return outcome;
}

}  // namespace programming
