// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/half_bit_encoder.h"

#include <stdexcept>
#include <string>

#include "dcc/packet_bits.h"

namespace track::serial {
namespace {

constexpr int kOneHalfCells = 1;
constexpr int kZeroHalfMinCells = 2;
constexpr int kZeroHalfMaxCells = 7;
constexpr int kStartCell = 0;
constexpr int kStopCell = kCellsPerFrame - 1;

// The bits held at most: a long gap or run is encoded in pieces of this
// size, well above the longest packet (30 one-bits of preamble and six
// bytes: 85 bits) with the gap around it.
constexpr std::size_t kHeldBits = 256;
constexpr std::size_t kHeldHalves = 2 * kHeldBits;
// The room for the bytes of kMostBitsBetweenTakes bits and of those held
// before them, each half at its longest, the last frame closed, with the
// one-bits a run may take (AppendBit): one at a stream's opening, or in a
// piece of the held room's size.
constexpr std::size_t kAddedOnes = HalfBitEncoder::kMostBitsBetweenTakes / (kHeldBits / 2) + 1;
constexpr std::size_t kByteRoom = (HalfBitEncoder::kMostBitsBetweenTakes + kHeldBits + kAddedOnes) *
                                      2 * kZeroHalfMaxCells / kCellsPerFrame +
                                  2;

constexpr std::int32_t kNoWay = 1 << 30;

// Whether a half of `cells` cells from `position` on keeps the frame: a
// high half never covers a start cell, a low half never a stop cell.
constexpr bool Fits(bool high, int position, int cells) {
  const int last = position + cells - 1;
  if (high) return position != kStartCell && last <= kStopCell;
  return last < kStopCell;
}

// The high cells that close the frame when the next cell falls at
// `position`: its stop cell and the data cells before it.
constexpr int ClosingCells(int position) {
  return position == kStartCell ? 0 : kCellsPerFrame - position;
}

}  // namespace

HalfBitEncoder::HalfBitEncoder()
    : costs_(kHeldHalves + 1), lengths_(kHeldHalves + 1), path_(kHeldHalves + 1) {
  bits_.reserve(kHeldBits);
  bytes_.reserve(kByteRoom);
  StartStream();
}

void HalfBitEncoder::AddPacket(int preamble, std::span<const dcc::BitCells> bytes) {
  DropTaken();
  const dcc::PacketBits bits(preamble, bytes);
  CheckRoom(bits.size());
  for (int bit = 0; bit < bits.size(); ++bit) AppendBit(bits.One(bit));
  bitsSinceTake_ += bits.size();
}

void HalfBitEncoder::AddZeroBits(int count) {
  DropTaken();
  if (count <= 0) return;
  CheckRoom(count);
  for (int bit = 0; bit < count; ++bit) AppendBit(false);
  bitsSinceTake_ += count;
}

std::span<const std::uint8_t> HalfBitEncoder::TakeBytes() {
  DropTaken();
  TracePath();
  const int boundary = LastBoundary(Boundary::kAfterZeroHighHalf);
  if (boundary > 0) {
    CommitHalves(boundary, false);
    ready_ = bytes_.size();
  }
  return HandOut();
}

std::span<const std::uint8_t> HalfBitEncoder::Finish() {
  DropTaken();
  TracePath();
  CommitHalves(halves(), true);
  ready_ = bytes_.size();
  StartStream();
  return HandOut();
}

void HalfBitEncoder::Reset() {
  bytes_.clear();
  ready_ = taken_ = 0;
  bitsSinceTake_ = 0;
  StartStream();
}

std::int64_t HalfBitEncoder::heldCells() const {
  const auto unsent = static_cast<std::int64_t>(bytes_.size() - taken_);
  const int last = halves();
  return unsent * kCellsPerFrame +
         costs_[static_cast<std::size_t>(last)][static_cast<std::size_t>(BestEnd())];
}

void HalfBitEncoder::CheckRoom(std::int64_t bits) const {
  if (bitsSinceTake_ + bits > kMostBitsBetweenTakes) {
    throw std::length_error("codage série : plus de " + std::to_string(kMostBitsBetweenTakes) +
                            " bits ajoutés sans que leurs octets soient pris");
  }
}

void HalfBitEncoder::AppendBit(bool one) {
  PushBit(one);
  if (one || HasWay()) return;
  // A run of one-bits has every half in a fixed place once its first is
  // placed, and the frames then leave no room for the zero-bit after it
  // when the run is a multiple of five bits from a start cell: a stream that
  // opens with such a run, or one as long as the room held. The run, a
  // preamble, takes one more one-bit.
  bits_.pop_back();
  PushBit(true);
  ++bitsSinceTake_;
  PushBit(false);
  if (!HasWay()) throw std::logic_error("codage série : aucune suite de cellules pour ces bits");
}

void HalfBitEncoder::PushBit(bool one) {
  if (bits_.size() == kHeldBits) CommitPiece();
  bits_.push_back(one ? 1 : 0);
  const int last = halves();
  if (last > 1) ExtendTable(last - 1);
  ExtendTable(last);
}

bool HalfBitEncoder::HasWay() const {
  for (const std::int32_t cost : costs_[static_cast<std::size_t>(halves())]) {
    if (cost != kNoWay) return true;
  }
  return false;
}

void HalfBitEncoder::ExtendTable(int half) {
  const auto& before = costs_[static_cast<std::size_t>(half - 1)];
  auto& after = costs_[static_cast<std::size_t>(half)];
  auto& lengths = lengths_[static_cast<std::size_t>(half)];
  after.fill(kNoWay);
  const bool high = half % 2 == 0;
  const bool one = HalfIsOne(half);
  const int shortest = one ? kOneHalfCells : kZeroHalfMinCells;
  const int longest = one ? kOneHalfCells : kZeroHalfMaxCells;
  for (int position = 0; position < kCellsPerFrame; ++position) {
    const std::int32_t cost = before[static_cast<std::size_t>(position)];
    if (cost == kNoWay) continue;
    for (int cells = shortest; cells <= longest && Fits(high, position, cells); ++cells) {
      const auto next = static_cast<std::size_t>((position + cells) % kCellsPerFrame);
      if (cost + cells < after[next]) {
        after[next] = cost + cells;
        lengths[next] = static_cast<std::int8_t>(cells);
      }
    }
  }
}

void HalfBitEncoder::RebuildTable() {
  costs_[0].fill(kNoWay);
  costs_[0][kStartCell] = 0;
  for (int half = 1; half <= halves(); ++half) ExtendTable(half);
}

int HalfBitEncoder::halves() const {
  return bits_.empty() ? 0 : 2 * static_cast<int>(bits_.size()) - 1;
}

int HalfBitEncoder::BestEnd() const {
  const auto& last = costs_[static_cast<std::size_t>(halves())];
  int best = kStartCell;
  std::int32_t bestCost = kNoWay;
  for (int position = 0; position < kCellsPerFrame; ++position) {
    const std::int32_t cost = last[static_cast<std::size_t>(position)];
    if (cost == kNoWay) continue;
    if (cost + ClosingCells(position) < bestCost) {
      bestCost = cost + ClosingCells(position);
      best = position;
    }
  }
  return best;
}

void HalfBitEncoder::TracePath() {
  int position = BestEnd();
  for (int half = halves(); half >= 1; --half) {
    const std::int8_t cells =
        lengths_[static_cast<std::size_t>(half)][static_cast<std::size_t>(position)];
    path_[static_cast<std::size_t>(half)] = cells;
    position = (position - cells + kCellsPerFrame) % kCellsPerFrame;
  }
}

int HalfBitEncoder::LastBoundary(Boundary kind) const {
  int lastZeroBit = -1;
  for (std::size_t bit = 0; bit < bits_.size(); ++bit) {
    if (bits_[bit] == 0) lastZeroBit = static_cast<int>(bit);
  }
  int boundary = 0;
  int position = kStartCell;
  for (int half = 1; half < halves(); ++half) {
    position = (position + path_[static_cast<std::size_t>(half)]) % kCellsPerFrame;
    if (half % 2 != 0 || position != kStartCell) continue;
    const bool afterZero = !HalfIsOne(half);
    const bool zeroFollows = half / 2 < lastZeroBit;
    if (kind == Boundary::kAny || (kind == Boundary::kAfterZeroHighHalf && afterZero) ||
        (kind == Boundary::kBeforeAZeroBit && zeroFollows)) {
      boundary = half;
    }
  }
  return boundary;
}

void HalfBitEncoder::CommitHalves(int count, bool closeFrame) {
  int position = kStartCell;
  std::uint8_t byte = 0;
  const auto cell = [&](bool high) {
    if (high && position > kStartCell && position < kStopCell)
      byte = static_cast<std::uint8_t>(byte | 1 << (position - 1));
    if (++position == kCellsPerFrame) {
      bytes_.push_back(byte);
      byte = 0;
      position = kStartCell;
    }
  };
  for (int half = 1; half <= count; ++half) {
    for (int i = 0; i < path_[static_cast<std::size_t>(half)]; ++i) cell(half % 2 == 0);
  }
  if (closeFrame) {
    while (position != kStartCell) cell(true);
  }
  // The bit whose high half ends the committed frames stays, for its low
  // half.
  bits_.erase(bits_.begin(), bits_.begin() + count / 2);
  RebuildTable();
}

void HalfBitEncoder::CommitPiece() {
  TracePath();
  // After a zero-bit's high half, where the bytes may be handed out, if
  // that frees half the room; else where the bits left keep a zero-bit,
  // which leaves their frames every way open.
  const int afterZero = LastBoundary(Boundary::kAfterZeroHighHalf);
  const bool zeroFreesHalf = 2 * afterZero >= halves();
  int boundary = zeroFreesHalf ? afterZero : LastBoundary(Boundary::kBeforeAZeroBit);
  if (boundary == 0) boundary = LastBoundary(Boundary::kAny);
  CommitHalves(boundary, false);
  if (zeroFreesHalf) ready_ = bytes_.size();
}

std::span<const std::uint8_t> HalfBitEncoder::HandOut() {
  taken_ = ready_;
  if (ready_ == bytes_.size()) bitsSinceTake_ = 0;
  return {bytes_.data(), ready_};
}

void HalfBitEncoder::DropTaken() {
  if (taken_ == 0) return;
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken_));
  ready_ -= taken_;
  taken_ = 0;
}

void HalfBitEncoder::StartStream() {
  bits_.clear();
  RebuildTable();
}

}  // namespace track::serial
