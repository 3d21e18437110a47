// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "track/acknowledgement.h"
#include "track/bit_cells.h"
#include "track/listening.h"
#include "track/signal.h"

namespace programming {

using track::BitCells;

// Service-mode direct-mode instructions on CV 1 (with the CV cells of the
// write packets, the ten bits of the CV number are 0): 0111, then 01 for
// verify byte, or 10 for the bit manipulation, then the two highest bits of
// the CV number.
inline constexpr BitCells VerifyByteInstructionCells{0, 1, 1, 1, 0, 1, 0, 0};
inline constexpr BitCells BitInstructionCells{0, 1, 1, 1, 1, 0, 0, 0};

// The data byte of a bit verify: 111, 0 (verify), the bit's value, then its
// position, 0 to 7.
BitCells BitVerifyCells(int position, bool value);

// A byte as eight cells, the most significant first.
BitCells ByteCells(std::uint8_t value);

// The four bytes of a verify packet for CV 1, error byte last.
std::vector<BitCells> VerifyBytePacket(std::uint8_t value);
std::vector<BitCells> VerifyBitPacket(int position, bool value);

// How a decoder is asked, as service mode wants it: reset packets that put
// it in service mode (3 at least), the verify packets (5 at least), then
// reset packets for the time it needs to answer and recover (6 at least);
// a few more of the first two, so one spoilt by the machine costs nothing. Every packet has the
// long preamble of service mode and is followed by zero-bits during which the line is read: ten
// milliseconds and more, so a whole answer fits after any packet.
struct AskingFrame {
  int preamble;
  int zeroBitsAfter;
  int resetsBefore;
  int verifies;
  int resetsAfter;
};
inline constexpr AskingFrame kAsking{30, 30, 5, 8, 6};

// Sends one verify with its resets around it and judges what the line did
// from the end of the first verify packet on. `heard` keeps the readings.
track::Hearing AskDecoder(track::Signal& signal, track::AckListening& listening,
                          std::span<const BitCells> verifyPacket,
                          std::vector<track::AckSample>& heard);

// What the line said, in the user's words, for a sentence that begins with
// what was asked: "…: aucune réponse du décodeur".
std::string DescribeHearing(const track::Hearing& hearing);

}  // namespace programming
