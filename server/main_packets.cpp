// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/main_packets.h"

#include <array>

#include "dcc/cv_numbers.h"
#include "operation/instructions.h"
#include "programming/service_mode/service_packets.h"

namespace server {
namespace {

using service_mode::ByteCells;

constexpr int kTopSpeed = 126;
constexpr int kSteps28 = 28;
constexpr int kEmergencyStop = -1;

// The advanced operations instruction of 128 speed steps, then DSSSSSSS:
// S 0 stops, 1 stops at once, 2 to 127 are steps 1 to 126.
constexpr std::uint8_t kSpeed128Instruction = 0b0011'1111;
constexpr std::uint8_t kForwardBit = 0b1000'0000;
constexpr int kEmergencyStopValue128 = 1;
// In the 28-step instruction, the speed value 2 (and 3) stops at once.
constexpr int kEmergencyStopValue28 = 2;

// The instruction byte of each function group, its first function and how
// many it carries. Group one alone does not keep its functions in order:
// 100 F0 F4 F3 F2 F1.
struct Group {
  std::uint8_t instruction;
  int first;
  int count;
  bool twoBytes;
};
constexpr std::array<Group, kFunctionGroups> kGroups{{
    {0b1000'0000, 0, 5, false},
    {0b1011'0000, 5, 4, false},
    {0b1010'0000, 9, 4, false},
    {0b1101'1110, 13, 8, true},
    {0b1101'1111, 21, 8, true},
}};
constexpr std::uint8_t kGroupOneMask = 0b1110'0000;
constexpr std::uint8_t kGroupTwoMask = 0b1111'0000;
constexpr std::uint8_t kF0Bit = 0b0001'0000;

// Operations-mode CV access, long form.
constexpr std::uint8_t kCvAccessForm = 0b1110'0000;
constexpr std::uint8_t kCvWriteByte = 0b0000'1100;
constexpr std::uint8_t kCvBitManipulation = 0b0000'1000;
constexpr std::uint8_t kBitWrite = 0b1111'0000;  // 111K with K set: write
constexpr std::uint8_t kBitValue = 0b0000'1000;

constexpr std::uint8_t kIdleAddress = 0xFF;
constexpr std::uint8_t kBroadcastAddress = 0;
// 01DC0001 without direction: stop at once.
constexpr std::uint8_t kBroadcastStopInstruction = 0b0100'0001;

constexpr std::uint8_t kByteMask = 0xFF;
constexpr int kByteBits = 8;

PacketBytes Finished(PacketBytes bytes) {
  dcc::BitCells check{};
  for (const auto& byte : bytes) {
    for (std::size_t i = 0; i < check.size(); ++i)
      check[i] = static_cast<std::int16_t>((check[i] ^ byte[i]) & 1);
  }
  bytes.push_back(check);
  return bytes;
}

PacketBytes To(int address, std::initializer_list<std::uint8_t> instruction) {
  PacketBytes bytes = AddressBytes(address);
  for (const auto byte : instruction) bytes.push_back(ByteCells(byte));
  return Finished(std::move(bytes));
}

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & kByteMask); }

// The speed steps of 28 that a speed of 126 comes to, rounded up so that
// the slowest speed still moves.
int Step28(int speed) { return (speed * kSteps28 + kTopSpeed - 1) / kTopSpeed; }

dcc::BitCells Speed28Cells(int speed, bool forward) {
  auto cells = operation::StopCells(forward ? operation::Direction::kForward
                                            : operation::Direction::kReverse);
  if (speed == kEmergencyStop) {
    operation::SetSpeedBits(cells, kEmergencyStopValue28);
  } else if (speed > 0) {
    operation::SetSpeedBits(cells, Step28(speed) + operation::kFirstStepValue - 1);
  }
  return cells;
}

std::uint8_t GroupOneBits(FunctionMap functions) {
  const auto f0 = (functions & 1u) != 0 ? kF0Bit : 0;
  return static_cast<std::uint8_t>(f0 | ((functions >> 1) & 0x0Fu));
}

}  // namespace

int GroupOf(int function) {
  for (int group = kFunctionGroups - 1; group > 0; --group) {
    if (function >= kGroups[static_cast<std::size_t>(group)].first) return group;
  }
  return 0;
}

PacketBytes AddressBytes(int address) {
  if (address <= dcc::kHighestShortAddress) return {ByteCells(Byte(address))};
  return {ByteCells(Byte(dcc::kLongAddressMark | (address >> kByteBits))),
          ByteCells(Byte(address))};
}

PacketBytes SpeedPacket(int address, SpeedMode mode, int speed, bool forward) {
  if (mode == SpeedMode::k28) {
    PacketBytes bytes = AddressBytes(address);
    bytes.push_back(Speed28Cells(speed, forward));
    return Finished(std::move(bytes));
  }
  int value = 0;
  if (speed == kEmergencyStop) value = kEmergencyStopValue128;
  if (speed > 0) value = speed + 1;
  const auto direction = forward ? kForwardBit : 0;
  return To(address, {kSpeed128Instruction, Byte(direction | value)});
}

PacketBytes FunctionPacket(int address, int group, FunctionMap functions) {
  const Group& g = kGroups[static_cast<std::size_t>(group)];
  if (group == 0) return To(address, {Byte(g.instruction | GroupOneBits(functions))});
  const auto bits = Byte(static_cast<int>(functions >> g.first) & ((1 << g.count) - 1));
  if (g.twoBytes) return To(address, {g.instruction, bits});
  return To(address, {Byte(g.instruction | bits)});
}

GroupSetting GroupFromInstruction(int instruction, int data) {
  for (int group = 0; group < kFunctionGroups; ++group) {
    const Group& g = kGroups[static_cast<std::size_t>(group)];
    const FunctionMap mask = ((1u << g.count) - 1) << g.first;
    if (group == 0 && (instruction & kGroupOneMask) == g.instruction) {
      const auto byte = static_cast<FunctionMap>(instruction);
      const FunctionMap values = ((byte & kF0Bit) != 0 ? 1u : 0u) | ((byte & 0x0Fu) << 1);
      return {group, mask, values};
    }
    if (group == 0) continue;
    if (g.twoBytes && instruction == g.instruction)
      return {group, mask, (static_cast<FunctionMap>(data) << g.first) & mask};
    if (!g.twoBytes && (instruction & kGroupTwoMask) == g.instruction)
      return {group, mask, (static_cast<FunctionMap>(instruction & 0x0F) << g.first) & mask};
  }
  return {};
}

PacketBytes CvWritePacket(int address, int cv, std::uint8_t value) {
  const int number = cv - 1;
  return To(address,
            {Byte(kCvAccessForm | kCvWriteByte | (number >> kByteBits)), Byte(number), value});
}

PacketBytes CvBitWritePacket(int address, int cv, int bit, bool value) {
  const int number = cv - 1;
  const auto data = Byte(kBitWrite | (value ? kBitValue : 0) | bit);
  return To(address,
            {Byte(kCvAccessForm | kCvBitManipulation | (number >> kByteBits)), Byte(number), data});
}

PacketBytes IdlePacket() { return Finished({ByteCells(kIdleAddress), ByteCells(0)}); }

PacketBytes BroadcastStopPacket() {
  return Finished({ByteCells(kBroadcastAddress), ByteCells(kBroadcastStopInstruction)});
}

}  // namespace server
