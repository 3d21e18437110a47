// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/serial/track_packets.h"

#include <span>

#include "dcc/cells.h"
#include "dcc/packet_bits.h"
#include "dcc/preambles.h"
#include "operation/instructions.h"
#include "programming/packets.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "track/decode/packet.h"

namespace testing_support {
namespace {

using dcc::BitCells;
using service_mode::ByteCells;

// Operation mode sends 30 zero-bits before each packet.
constexpr int kOperationGap = 30;
constexpr int kServicePreamble = service_mode::kServiceMode.preamble;
constexpr int kServiceGap = service_mode::kServiceMode.zeroBitsAfter;

// The instructions the programs' builders do not make, as S-9.2.1 sets
// them out.
constexpr std::uint8_t kLongAddressMark = 0b1100'0000;
constexpr std::uint8_t k128StepsInstruction = 0b0011'1111;
constexpr std::uint8_t kForwardFlag = 0b1000'0000;
constexpr std::uint8_t kFunctionsF5ToF8 = 0b1011'0000;
constexpr std::uint8_t kFunctionsF9ToF12 = 0b1010'0000;
constexpr std::uint8_t kFunctionsF13ToF20 = 0b1101'1110;
constexpr std::uint8_t kFunctionsF21ToF28 = 0b1101'1111;
constexpr std::uint8_t kCvAccessLong = 0b1110'0000;
constexpr std::uint8_t kCvWriteByte = 0b0000'1100;
constexpr std::uint8_t kCvBitManipulation = 0b0000'1000;
constexpr std::uint8_t kCvBitWrite = 0b1111'0000;  // 111K DBBB with K set
constexpr std::uint8_t kIdleAddress = 0xFF;
constexpr std::uint8_t kBroadcastAddress = 0;

std::vector<BitCells> AddressCells(int address) {
  if (address < 128) return {ByteCells(static_cast<std::uint8_t>(address))};
  return {ByteCells(static_cast<std::uint8_t>(kLongAddressMark | address >> 8)),
          ByteCells(static_cast<std::uint8_t>(address & 0xFF))};
}

// The address's bytes, the instruction's, and the error byte.
std::vector<BitCells> Packet(int address, std::vector<BitCells> instruction) {
  std::vector<BitCells> bytes = AddressCells(address);
  bytes.insert(bytes.end(), instruction.begin(), instruction.end());
  std::uint8_t check = 0;
  for (const BitCells& byte : bytes)
    check = static_cast<std::uint8_t>(check ^ dcc::ByteOnTrack(byte));
  bytes.push_back(ByteCells(check));
  return bytes;
}

// The window's speed and direction instruction.
BitCells SpeedCells(operation::Direction direction, int speedValue) {
  BitCells cells = operation::StopCells(direction);
  operation::SetSpeedBits(cells, speedValue);
  return cells;
}

BitCells WindowFunctionCells(bool f0, bool f1, bool f2) {
  BitCells cells = operation::kAllFunctionsOffCells;
  operation::SetFunctionCell(cells, operation::Function::kF0, f0);
  operation::SetFunctionCell(cells, operation::Function::kF1, f1);
  operation::SetFunctionCell(cells, operation::Function::kF2, f2);
  return cells;
}

TrackPacket Operation(std::string name, int address, std::vector<BitCells> instruction) {
  return {std::move(name), dcc::kPreambleBits, Packet(address, std::move(instruction)),
          kOperationGap, GapPlace::kBefore};
}

TrackPacket Service(std::string name, std::vector<BitCells> bytes) {
  return {std::move(name), kServicePreamble, std::move(bytes), kServiceGap, GapPlace::kAfter};
}

std::vector<BitCells> OperationCvWrite(int cv, std::uint8_t instruction, std::uint8_t data) {
  const int number = cv - 1;
  return {ByteCells(static_cast<std::uint8_t>(kCvAccessLong | instruction | number >> 8)),
          ByteCells(static_cast<std::uint8_t>(number & 0xFF)), ByteCells(data)};
}

void AddServiceMode(std::vector<TrackPacket>& packets) {
  for (const int cv : {1, 29, 255, 256, 1024}) {
    const std::string of = "Cv" + std::to_string(cv);
    packets.push_back(Service("VerifyByte" + of, service_mode::VerifyBytePacket(cv, 0)));
    packets.push_back(Service("VerifyByteOnes" + of, service_mode::VerifyBytePacket(cv, 0xFF)));
    packets.push_back(Service("WriteByte" + of, service_mode::WriteBytePacket(cv, 0x22)));
    packets.push_back(Service("VerifyBit" + of, service_mode::VerifyBitPacket(cv, 5, true)));
    packets.push_back(Service("WriteBit" + of, service_mode::WriteBitPacket(cv, 0, false)));
  }
}

void AddOperationMode(std::vector<TrackPacket>& packets) {
  using operation::Direction;
  for (const int address : {3, 1234, 10239}) {
    const std::string to = "To" + std::to_string(address);
    packets.push_back(Operation("Stop" + to, address, {operation::StopCells(Direction::kForward)}));
    packets.push_back(Operation("Step28Forward" + to, address,
                                {SpeedCells(Direction::kForward, operation::kTopStepValue)}));
    packets.push_back(Operation("Step1Reverse" + to, address,
                                {SpeedCells(Direction::kReverse, operation::kFirstStepValue)}));
    packets.push_back(Operation("Steps128" + to, address,
                                {ByteCells(k128StepsInstruction), ByteCells(kForwardFlag | 100)}));
    packets.push_back(Operation("F0ToF4" + to, address, {WindowFunctionCells(true, false, true)}));
    packets.push_back(Operation("F5ToF8" + to, address, {ByteCells(kFunctionsF5ToF8 | 0b0101)}));
    packets.push_back(Operation("F9ToF12" + to, address, {ByteCells(kFunctionsF9ToF12 | 0b1111)}));
    packets.push_back(Operation("F13ToF20" + to, address,
                                {ByteCells(kFunctionsF13ToF20), ByteCells(0b1000'0001)}));
    packets.push_back(
        Operation("F21ToF28" + to, address, {ByteCells(kFunctionsF21ToF28), ByteCells(0)}));
    for (const int cv : {1, 29, 1024}) {
      const std::string at = "Cv" + std::to_string(cv) + to;
      packets.push_back(
          Operation("WriteByte" + at, address, OperationCvWrite(cv, kCvWriteByte, 34)));
      packets.push_back(Operation("WriteBit" + at, address,
                                  OperationCvWrite(cv, kCvBitManipulation, kCvBitWrite | 5)));
    }
  }
  packets.push_back(Operation("Idle", kIdleAddress, {ByteCells(0)}));
  packets.push_back(
      Operation("BroadcastStop", kBroadcastAddress, {operation::StopCells(Direction::kForward)}));
}

void AddProgrammingScript(std::vector<TrackPacket>& packets) {
  using namespace programming;
  const BitCells address = NewAddressCellsFor(5);
  packets.push_back({"ScriptWrite",
                     kWriteFrame.preamble,
                     {WriteInstructionCells, WriteCvCells, address, WriteCheckCellsFor(address)},
                     kWriteFrame.zeroBitsAfter});
  packets.push_back({"ScriptReset",
                     kResetFrame.preamble,
                     {kResetCells, kResetCells, kResetCells},
                     kResetFrame.zeroBitsAfter});
  const BitCells to3 = ByteCells(3);
  packets.push_back({"ScriptFunction",
                     kFunctionFrame.preamble,
                     {to3, kF1OnCells, dcc::XorCells({to3, kF1OnCells})},
                     kFunctionFrame.zeroBitsAfter});
}

}  // namespace

std::vector<TrackPacket> EveryTrackPacket() {
  std::vector<TrackPacket> packets;
  packets.push_back(Operation("WindowSpeed", 3, {SpeedCells(operation::Direction::kForward, 12)}));
  packets.push_back(Operation("WindowFunctions", 3, {WindowFunctionCells(false, true, false)}));
  packets.push_back(
      Service("Reset", {service_mode::kResetPacket.begin(), service_mode::kResetPacket.end()}));
  AddServiceMode(packets);
  AddOperationMode(packets);
  AddProgrammingScript(packets);
  return packets;
}

std::vector<bool> PacketBitsOf(const TrackPacket& packet) {
  const dcc::PacketBits bits(packet.preamble, packet.bytes);
  std::vector<bool> out;
  for (int bit = 0; bit < bits.size(); ++bit) out.push_back(bits.One(bit));
  return out;
}

std::string PacketText(const TrackPacket& packet) {
  std::vector<std::uint8_t> bytes;
  for (const BitCells& cells : packet.bytes) bytes.push_back(dcc::ByteOnTrack(cells));
  return track::decode::FormatBytes(bytes);
}

}  // namespace testing_support
