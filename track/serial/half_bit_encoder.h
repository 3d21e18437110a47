// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dcc/cells.h"
#include "track/serial/uart_frame.h"

namespace track::serial {

// Turns the track's bits into 8N1 bytes whose cells are their halves.
//
// On TX each bit is a high half, then a low half: the stop → start boundary
// of two frames is always a falling edge, so frames end between the two
// halves of a bit, never between bits. A one half is one cell (58 µs); a
// zero half 2 to 7 cells (116 to 406 µs). The cells of each half are chosen
// so that every frame has its low start cell and its high stop cell, the
// fewest cells in all (a small dynamic programme over the halves and the
// cell's place in its frame).
//
// The bytes are handed out up to a frame boundary right after the high half
// of a zero-bit, so that, should the writer ever be late, the line idling
// high only stretches that zero half, which a decoder allows. What follows
// the last such boundary is held until more bits come, or until Finish.
//
// A stream starts with the line idle, high: its first bit's high half is the
// idle line itself, and the first byte begins with that bit's low half. The
// frames then fix the place of every half of a run of one-bits at the
// opening: when they leave no room for the zero-bit that ends the run (five,
// ten... thirty one-bits), the run, a preamble, takes one more one-bit.
//
// Room for the longest packet and gap the programs send is reserved at
// construction; adding bits allocates nothing. A long run of bits is encoded
// as it comes, in pieces, so only a bounded stretch is ever held; the bytes
// made between two takes wait in room reserved for kMostBitsBetweenTakes
// bits.
class HalfBitEncoder {
 public:
  // The most bits that may be added between two takes (about a second of
  // signal): more throws std::length_error, having added nothing.
  static constexpr int kMostBitsBetweenTakes = 4096;

  HalfBitEncoder();

  // A packet, framed as dcc::PacketBits frames it: `preamble` one-bits, each
  // byte behind a zero-bit, the end bit.
  void AddPacket(int preamble, std::span<const dcc::BitCells> bytes);
  // `count` zero-bits.
  void AddZeroBits(int count);

  // The bytes made since the last take, up to the last boundary after a
  // zero-bit's high half; empty when there is none yet. Valid until the next
  // call.
  std::span<const std::uint8_t> TakeBytes();
  // Every bit still held, its last frame closed by a high stretch that the
  // idle line then carries on; the next bit starts a new stream.
  std::span<const std::uint8_t> Finish();
  // Forgets what is held: a new stream, as after a cut of the track.
  void Reset();

  // The cells of the bits held back, not yet handed out, as they stand now.
  std::int64_t heldCells() const;

 private:
  // The best cells so far for each place in the frame where the next cell
  // falls, and the length of the last half on the way there.
  using Costs = std::array<std::int32_t, kCellsPerFrame>;
  using Lengths = std::array<std::int8_t, kCellsPerFrame>;

  void CheckRoom(std::int64_t bits) const;
  void AppendBit(bool one);
  void PushBit(bool one);
  bool HasWay() const;
  void ExtendTable(int half);
  void RebuildTable();
  int halves() const;
  bool HalfIsOne(int half) const { return bits_[static_cast<std::size_t>(half / 2)] != 0; }
  int BestEnd() const;
  void TracePath();
  // Frame boundaries after a high half, on the path.
  enum class Boundary : std::uint8_t { kAfterZeroHighHalf, kBeforeAZeroBit, kAny };
  int LastBoundary(Boundary kind) const;
  void CommitHalves(int count, bool closeFrame);
  void CommitPiece();
  std::span<const std::uint8_t> HandOut();
  void DropTaken();
  void StartStream();

  // The bits held; the high half of the first is already on the line (the
  // idle line, or the last byte made).
  std::vector<std::uint8_t> bits_;
  // Row h: after the held halves 1 to h (half 2k is the high half of bit k,
  // 2k + 1 its low half).
  std::vector<Costs> costs_;
  std::vector<Lengths> lengths_;
  // The cells of each held half on the best way through them all.
  std::vector<std::int8_t> path_;
  std::vector<std::uint8_t> bytes_;
  std::size_t ready_ = 0;  // bytes_ that end right after a zero-bit's high half
  std::size_t taken_ = 0;  // bytes_ handed out by the last take
  std::int64_t bitsSinceTake_ = 0;
};

}  // namespace track::serial
