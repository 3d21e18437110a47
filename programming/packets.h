// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "dcc/bit_cells.h"
#include "dcc/preambles.h"
#include "track/port/port.h"
#include "track/signal/signal.h"

namespace programming {

using dcc::BitCells;

using track::kPowerOff;

// How a packet of the script is framed on the track: its preamble of
// one-bits and the run of zero-bits that follows it at once. The service-mode
// write packet has the long preamble decoders want in service mode, and a
// longer run after it to give the decoder time to store the byte.
struct Frame {
  int preamble;
  int zeroBitsAfter;
};

// Function and reset packets: the usual preamble, and 20 zero-bits.
inline constexpr Frame kShortFrame{dcc::kPreambleBits, 20};
inline constexpr Frame kFunctionFrame = kShortFrame;
inline constexpr Frame kResetFrame = kShortFrame;
inline constexpr Frame kWriteFrame{dcc::kWritePreambleBits, 50};

// Function group one instruction: 100, then F0, F4, F3, F2, F1. Both values
// keep F0, F2, F3 and F4 off; the first switches F1 on, so the locomotive's
// F1 output shows which address it answers to.
inline constexpr BitCells kF1OnCells{1, 0, 0, 0, 0, 0, 0, 1};
inline constexpr BitCells kF1OffCells{1, 0, 0, 0, 0, 0, 0, 0};

// The decoder reset packet: three bytes of eight zero cells.
inline constexpr BitCells kResetCells{};

// Service-mode direct-mode instruction: 0111, 11 (write byte), then the two
// highest bits of the CV number. With WriteCvCells, the eight low bits, the
// CV number is 0, which stands for CV 1, the short address.
inline constexpr BitCells WriteInstructionCells{0, 1, 1, 1, 1, 1, 0, 0};
inline constexpr BitCells WriteCvCells{0, 0, 0, 0, 0, 0, 0, 0};

// The data byte of the write packets: 0 0 0 0, then the four bits of the
// address, weights 8, 4, 2 and 1.
BitCells NewAddressCellsFor(std::int16_t address);

// The error detection byte of the write packets.
BitCells WriteCheckCellsFor(const BitCells& newAddressCells);

}  // namespace programming
