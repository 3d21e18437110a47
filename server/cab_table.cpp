// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/cab_table.h"

namespace server {
namespace {

constexpr int kEmergencyStop = -1;

}  // namespace

std::optional<int> CabTable::SlotOf(int address) const {
  for (int slot = 0; slot < kMostCabs; ++slot) {
    const auto& held = slots_[static_cast<std::size_t>(slot)];
    if (held && held->address == address) return slot;
  }
  return std::nullopt;
}

std::optional<int> CabTable::Take(int address) {
  if (const auto slot = SlotOf(address)) return slot;
  for (int slot = 0; slot < kMostCabs; ++slot) {
    auto& held = slots_[static_cast<std::size_t>(slot)];
    if (held) continue;
    held.emplace();
    held->address = address;
    MakeSpeedPacket(*held);
    for (int group = 0; group < kFunctionGroups; ++group)
      held->functionPackets[static_cast<std::size_t>(group)] = FunctionPacket(address, group, 0);
    nextGroup_[static_cast<std::size_t>(slot)] = 0;
    ++driven_;
    return slot;
  }
  return std::nullopt;
}

void CabTable::MakeSpeedPacket(Cab& held) {
  held.speedPacket = SpeedPacket(held.address, mode_, held.speed, held.forward);
}

std::span<const dcc::BitCells> CabTable::SetSpeed(int slot, int speed, bool forward) {
  Cab& held = cab(slot);
  held.speed = speed;
  held.forward = forward;
  MakeSpeedPacket(held);
  return held.speedPacket;
}

std::span<const dcc::BitCells> CabTable::SetFunctions(int slot, FunctionMap mask,
                                                      FunctionMap values) {
  Cab& held = cab(slot);
  held.functions = (held.functions & ~mask) | (values & mask);
  int firstGroup = -1;
  for (int function = 0; function < 32; ++function) {
    if ((mask & (1u << function)) == 0) continue;
    const int group = GroupOf(function);
    held.groupsInUse |= 1u << group;
    held.functionPackets[static_cast<std::size_t>(group)] =
        FunctionPacket(held.address, group, held.functions);
    if (firstGroup < 0) firstGroup = group;
  }
  return held.functionPackets[static_cast<std::size_t>(firstGroup < 0 ? 0 : firstGroup)];
}

void CabTable::Forget(int address) {
  const auto slot = SlotOf(address);
  if (!slot) return;
  slots_[static_cast<std::size_t>(*slot)].reset();
  --driven_;
}

void CabTable::ForgetAll() {
  for (auto& held : slots_) held.reset();
  driven_ = 0;
}

void CabTable::SetSpeedMode(SpeedMode mode) {
  mode_ = mode;
  for (auto& held : slots_) {
    if (held) MakeSpeedPacket(*held);
  }
}

void CabTable::StopAll() {
  for (auto& held : slots_) {
    if (!held) continue;
    held->speed = kEmergencyStop;
    MakeSpeedPacket(*held);
  }
}

std::vector<int> CabTable::Slots() const {
  std::vector<int> slots;
  for (int slot = 0; slot < kMostCabs; ++slot) {
    if (slots_[static_cast<std::size_t>(slot)]) slots.push_back(slot);
  }
  return slots;
}

std::optional<Outgoing> CabTable::Next() {
  if (driven_ == 0) return std::nullopt;
  for (int looked = 0; looked <= kMostCabs; ++looked) {
    auto& held = slots_[static_cast<std::size_t>(cursor_)];
    if (held && !speedSent_) {
      speedSent_ = true;
      return Outgoing{held->speedPacket, held->address};
    }
    if (held) {
      int& group = nextGroup_[static_cast<std::size_t>(cursor_)];
      while ((held->groupsInUse & (1u << group)) == 0) group = (group + 1) % kFunctionGroups;
      const Outgoing out{held->functionPackets[static_cast<std::size_t>(group)], held->address};
      group = (group + 1) % kFunctionGroups;
      speedSent_ = false;
      cursor_ = (cursor_ + 1) % kMostCabs;
      return out;
    }
    speedSent_ = false;
    cursor_ = (cursor_ + 1) % kMostCabs;
  }
  return std::nullopt;
}

}  // namespace server
