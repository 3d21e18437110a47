// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/aligned_reader.h"

namespace track::decode {

AlignedReader::AlignedReader(const BitRules& rules, bool startsOnSecondHalf)
    : rules_(rules), startsOnSecondHalf_(startsOnSecondHalf), skipNext_(startsOnSecondHalf) {}

std::optional<Packet> AlignedReader::Feed(const HalfBit& half) {
  if (skipNext_) {
    skipNext_ = false;
    return std::nullopt;
  }
  if (!firstHalf_) {
    firstHalf_ = half;
    return std::nullopt;
  }
  const HalfBit first = *firstHalf_;
  firstHalf_.reset();
  return OnBit(first, half);
}

std::optional<Packet> AlignedReader::Stop(Picoseconds at, FaultKind why) {
  std::optional<Packet> ended;
  const bool cutInEndBit =
      why == FaultKind::kPowerCut && state_ == State::kAfterByte && firstHalf_ &&
      rules_.Read(firstHalf_->length, at - firstHalf_->end()).value == BitRules::Value::kOne;
  if (cutInEndBit) {
    CountOne(*firstHalf_, true);
    ended = Finish(firstHalf_->end());
  } else if (state_ != State::kSeeking) {
    ended = Break(at, {why});
  }
  Reset();
  return ended;
}

std::optional<Picoseconds> AlignedReader::readingSince() const {
  if (state_ == State::kSeeking) return std::nullopt;
  return packet_.startBit;
}

std::optional<Packet> AlignedReader::OnBit(const HalfBit& first, const HalfBit& second) {
  const auto bit = rules_.Read(first.length, second.length);
  using Value = BitRules::Value;
  // A start bit after a full preamble begins a packet whatever was being
  // read, since nothing a decoder takes holds ten ones in a row.
  if (bit.value == Value::kZero && ones_ >= kMinPreamble &&
      (state_ == State::kSeeking || shortPreamble_)) {
    Begin(first.start);
    return std::nullopt;
  }
  switch (state_) {
    case State::kSeeking:
      if (bit.value == Value::kZero && ones_ > 0) {
        Begin(first.start);
        return std::nullopt;
      }
      CountOne(first, bit.value == Value::kOne);
      return std::nullopt;
    case State::kInByte:
      if (bit.value == Value::kInvalid) return Break(first.start, bit.fault);
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | (bit.value == Value::kOne ? 1 : 0));
      CountOne(first, bit.value == Value::kOne);
      if (++bits_ == 8) {
        packet_.data[packet_.size++] = byte_;
        state_ = State::kAfterByte;
      }
      return std::nullopt;
    case State::kAfterByte: return AfterByte(first, second, bit);
  }
  return std::nullopt;
}

// Behind a byte: a zero-bit brings another byte, a one-bit ends the packet.
// A bit that begins with a one half and is no good one-bit is a bad end bit.
std::optional<Packet> AlignedReader::AfterByte(const HalfBit& first, const HalfBit& second,
                                               const BitRules::Reading& bit) {
  using Value = BitRules::Value;
  if (bit.value == Value::kZero) {
    if (packet_.size == kMaxPacketBytes) return Break(first.start, {FaultKind::kTooManyBytes});
    CountOne(first, false);
    state_ = State::kInByte;
    bits_ = 0;
    byte_ = 0;
    return std::nullopt;
  }
  if (bit.value == Value::kOne) {
    CountOne(first, true);
    return Finish(first.end());
  }
  if (rules_.IsOneHalf(first.length))
    return Break(first.end(), {FaultKind::kEndBit, first.length, second.length});
  return Break(first.start, bit.fault);
}

void AlignedReader::Begin(Picoseconds startBit) {
  packet_ = Packet{};
  packet_.start = onesStart_;
  packet_.startBit = startBit;
  packet_.preamble = ones_;
  shortPreamble_ = ones_ < kMinPreamble;
  ones_ = 0;
  state_ = State::kInByte;
  bits_ = 0;
  byte_ = 0;
}

void AlignedReader::CountOne(const HalfBit& first, bool one) {
  if (!one) {
    ones_ = 0;
    return;
  }
  if (ones_ == 0) onesStart_ = first.start;
  ++ones_;
}

std::optional<Packet> AlignedReader::Finish(Picoseconds end) {
  state_ = State::kSeeking;
  packet_.end = end;
  std::uint8_t check = 0;
  for (const auto byte : packet_.bytes()) check ^= byte;
  const bool whole = packet_.size >= kMinBytes;
  if (shortPreamble_) {
    // Not a packet to a decoder; worth a word only if it is one otherwise.
    if (!whole || check != 0) return std::nullopt;
    packet_.fault = {FaultKind::kShortPreamble, 0, 0, packet_.preamble, kMinPreamble};
  } else if (!whole) {
    packet_.fault = {FaultKind::kTooFewBytes, 0, 0, packet_.size};
  } else if (check != 0) {
    packet_.fault = {FaultKind::kErrorByte, 0, 0, check ^ packet_.data[packet_.size - 1]};
  }
  ones_ = 0;  // the next preamble counts from after this end bit
  return packet_;
}

std::optional<Packet> AlignedReader::Break(Picoseconds at, const Fault& fault) {
  state_ = State::kSeeking;
  ones_ = 0;
  if (shortPreamble_) return std::nullopt;
  packet_.end = at;
  packet_.fault = fault;
  return packet_;
}

void AlignedReader::Reset() {
  state_ = State::kSeeking;
  ones_ = 0;
  firstHalf_.reset();
  skipNext_ = startsOnSecondHalf_;
}

}  // namespace track::decode
