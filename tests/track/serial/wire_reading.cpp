// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/serial/wire_reading.h"

namespace testing_support {
namespace {

using track::serial::kTrackBaud;
using track::serial::RateOfBaud;

constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
constexpr std::uint8_t kPoweredHigh =
    track::decode::HalfBitSplitter::kSignalLine | track::decode::HalfBitSplitter::kPowerLine;
constexpr std::uint8_t kPoweredLow = track::decode::HalfBitSplitter::kPowerLine;
constexpr std::int64_t kFirstByteAt = 1'000'000;  // ns
constexpr std::int64_t kIdleAtEnd = 20'000'000;   // ns
constexpr int kZeroHalfMostCells = 7;
constexpr int kZeroHalfLeastCells = 2;

}  // namespace

std::vector<bool> AsAStreamOpens(std::vector<bool> bits) {
  constexpr std::size_t kFixedRun = 5;
  std::size_t ones = 0;
  while (ones < bits.size() && bits[ones]) ++ones;
  if (ones > 0 && ones < bits.size() && ones % kFixedRun == 0) bits.insert(bits.begin(), true);
  return bits;
}

WireReading::WireReading()
    : wire_(RateOfBaud(kTrackBaud), kFirstByteAt),
      decoder_(rules_, *this),
      splitter_(true, {&decoder_}) {
  lastChange_ = kFirstByteAt - wire_.rate().Nanoseconds(1);
  splitter_.OnStep({lastChange_ * kPicosecondsPerNanosecond, kPoweredHigh});
}

void WireReading::Play(std::span<const std::uint8_t> bytes) {
  wire_.Play(bytes, wire_.end(), [this](std::int64_t time, bool high) { OnChange(time, high); });
}

void WireReading::PlayAfterIdle(std::span<const std::uint8_t> bytes, std::int64_t idle) {
  if (bytes.empty()) return;
  idledInHalf_ = true;
  wire_.Play(bytes, wire_.end() + idle,
             [this](std::int64_t time, bool high) { OnChange(time, high); });
}

void WireReading::End() {
  const std::int64_t at = wire_.end() + kIdleAtEnd;
  splitter_.OnEnd(at * kPicosecondsPerNanosecond);
}

void WireReading::OnChange(std::int64_t time, bool high) {
  // The line changes only where a cell begins: a half is a whole number of
  // cells, to a nanosecond's rounding.
  const std::int64_t cellPicoseconds = wire_.rate().cellPicoseconds;
  const std::int64_t length = (time - lastChange_) * kPicosecondsPerNanosecond;
  halves_.push_back({(length + cellPicoseconds / 2) / cellPicoseconds, !high, idledInHalf_});
  idledInHalf_ = false;
  lastChange_ = time;
  if (high) lastRise_ = time;
  splitter_.OnStep({time * kPicosecondsPerNanosecond, high ? kPoweredHigh : kPoweredLow});
}

std::vector<bool> WireReading::Bits(std::string* fault) const {
  std::vector<bool> bits;
  const auto isOne = [](const Half& half) { return half.cells == 1 && !half.stretched; };
  const auto isZero = [](const Half& half) {
    return half.cells >= kZeroHalfLeastCells &&
           (half.cells <= kZeroHalfMostCells || (half.high && half.stretched));
  };
  for (std::size_t i = 0; i + 1 < halves_.size(); i += 2) {
    const Half& high = halves_[i];
    const Half& low = halves_[i + 1];
    if (!high.high || low.high) {
      *fault = "demi-bits hors de leur ordre au demi-bit " + std::to_string(i);
      return bits;
    }
    // The first high half is the idle line the stream starts from: its low
    // half alone tells the bit.
    if (i == 0 && (isOne(low) || isZero(low))) {
      bits.push_back(isOne(low));
    } else if (isOne(high) && isOne(low)) {
      bits.push_back(true);
    } else if (isZero(high) && isZero(low)) {
      bits.push_back(false);
    } else {
      *fault = "bit " + std::to_string(bits.size()) + " : demi-bits de " +
               std::to_string(high.cells) + " et " + std::to_string(low.cells) + " cellules";
      return bits;
    }
  }
  if (halves_.size() % 2 != 0) *fault = "un demi-bit haut sans son demi-bit bas";
  return bits;
}

}  // namespace testing_support
