// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dcc/bit_cells.h"
#include "programming/address_file_write.h"
#include "programming/packets.h"
#include "services/window_services.h"
#include "store/data_files.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

namespace programming {

using dcc::BitCells;

// What a phase sends, `times` times: a packet followed at once by its run of
// zero-bits, or, for the power cut, one write of 0 to the port.
enum class Sends { kFunctionPacket, kResetPacket, kWritePacket, kPowerCut };

// What a phase does with loco1.txt before it sends.
enum class AddressFile { kLeave, kStoreNewAddress, kReadBack };

// What a phase does with FunctionCells before it sends.
enum class F1 { kKeep, kOn, kOff };

// One row of the script. Its first steps run in the order of the fields,
// after the last zero-bit of the phase before, where a zero half may wait
// for them; the new address is stored on a thread beside the phase's
// packets instead, which go on past their count until the file is written,
// so the line never waits for the disk. Inside a phase
// nothing happens between packets but their runs of zero-bits, and each
// packet the machine spoilt is sent again: a phase delivers `times` good
// packets, or stops the run with track::TimingLost.
struct Phase {
  std::string_view name;  // in the user's words, for the messages
  AddressFile addressFile;
  F1 function;
  // Printed alone on a cleared text area; empty: the text area stays.
  std::string_view announce;
  Sends sends;
  int times;
};

std::span<const Phase> Script();

// The cells the script's packets are made of, as they stand when a phase
// sends: the function packet's address, function and check byte, and the
// new address with its check byte for the write packet.
struct PacketCells {
  BitCells address;
  BitCells function;
  BitCells functionCheck;
  BitCells newAddress;
  BitCells writeCheck;
};

// One packet of the script: its frame and its bytes.
struct PhasePacket {
  Frame frame;
  std::array<BitCells, 4> cells;
  std::size_t size;

  std::span<const BitCells> bytes() const { return std::span(cells).first(size); }
};

// The packet that `sends` names, made of `cells`; none for the power cut,
// which sends no packet.
std::optional<PhasePacket> PacketOf(Sends sends, const PacketCells& cells);

// The function cells a phase sends from: F1 as the phase turns it, or
// `before` when it keeps it.
BitCells FunctionFor(const Phase& phase, const BitCells& before);

// One packet with its run of zero-bits; whether it went out whole.
bool SendPacketWithGap(track::Signal& signal, const PhasePacket& packet);

// The power cut of a phase: `times` writes of 0 to the port.
void SendPowerCut(track::Signal& signal, const Phase& phase);

// The state of one run, held in the click.
struct ProgrammingRun {
  services::WindowServices& services;
  track::Signal& signal;
  const store::DataFolder& folder;
  std::int16_t newAddress = 0;
  // The address loco1.txt held before the run, when its cells make one.
  std::optional<std::int16_t> storedAddress{};
  BitCells AddressCells{};
  BitCells FunctionCells{};
  BitCells FunctionCheckCells{};
  BitCells NewAddressCells{};
  BitCells WriteCheckCells{};
  // With a current sensor: the line is read in the zero-bits after the
  // write packets, where a decoder may answer each write, so that a verify
  // that hears nothing can tell a silent decoder from a line that never
  // moves.
  track::AckListening* listening = nullptr;
  track::AnswerLimits limits = track::kDecoderAnswerLimits;
  bool lineMovedWhileWriting = false;
  std::int64_t resent = 0;  // packets sent again for spoilt ones
  AddressWriteStart startAddressWrite = StartAddressFileWrite;
};

void ComputeFunctionCheckCells(ProgrammingRun& run);

void RunPhase(ProgrammingRun& run, const Phase& phase);

}  // namespace programming
