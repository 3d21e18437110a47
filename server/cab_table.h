// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "server/main_packets.h"

namespace server {

// One cab the station drives: what the clients last set, and the packets
// that say it, made again whenever it changes.
struct Cab {
  int address = 0;
  int speed = 0;  // 0 to 126, -1 for an emergency stop
  bool forward = true;
  FunctionMap functions = 0;
  // The function groups that have had a function set: the others are
  // left out of the refresh, as a decoder starts with its functions off.
  unsigned groupsInUse = 1;
  PacketBytes speedPacket;
  std::array<PacketBytes, kFunctionGroups> functionPackets;
};

// A packet to send, and to which address (0 for none, as the idle packet).
struct Outgoing {
  std::span<const dcc::BitCells> bytes;
  int address = 0;
};

// The cabs driven, each in a slot of its own, and the order in which the
// refresh sends their packets: each cab in turn, its speed packet and then
// one of the function groups in use, those taking turns.
class CabTable {
 public:
  static constexpr int kMostCabs = 50;

  explicit CabTable(SpeedMode mode = SpeedMode::k128) : mode_(mode) {}

  // The cab's slot, the cab taken into a free one if it had none; nothing
  // when every slot is taken.
  std::optional<int> Take(int address);
  std::optional<int> SlotOf(int address) const;
  const Cab& at(int slot) const { return slots_[static_cast<std::size_t>(slot)].value(); }

  // Each change makes the packets that say it again, and answers the
  // packet that goes out first because of it.
  std::span<const dcc::BitCells> SetSpeed(int slot, int speed, bool forward);
  std::span<const dcc::BitCells> SetFunctions(int slot, FunctionMap mask, FunctionMap values);

  void Forget(int address);
  void ForgetAll();
  // The speed steps of every speed packet from now on, the cabs' included.
  void SetSpeedMode(SpeedMode mode);
  SpeedMode speedMode() const { return mode_; }
  // Every cab to an emergency stop, each keeping its direction.
  void StopAll();

  bool empty() const { return driven_ == 0; }
  // The cabs' slots in order, for a broadcast of each.
  std::vector<int> Slots() const;

  // The refresh's next packet; nothing when no cab is driven.
  std::optional<Outgoing> Next();

 private:
  Cab& cab(int slot) { return slots_[static_cast<std::size_t>(slot)].value(); }
  void MakeSpeedPacket(Cab& cab);

  SpeedMode mode_;
  std::array<std::optional<Cab>, kMostCabs> slots_{};
  int driven_ = 0;
  // Where the refresh stands: the slot, whether its speed packet went out,
  // and each slot's next function group.
  int cursor_ = 0;
  bool speedSent_ = false;
  std::array<int, kMostCabs> nextGroup_{};
};

}  // namespace server
