// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dcc/bit_limits.h"
#include "track/decode/packet.h"
#include "track/decode/time_units.h"

namespace track::decode {

// What a decoder accepts as a bit (dcc/bit_limits.h): a one-bit is two
// halves of 52 to 64 µs that differ by at most 6 µs; a zero-bit two halves
// of 90 to 10,000 µs, 12,000 µs at most together.
//
// A recording made by sampling moves every edge late by up to one sample
// period, so every duration read from it is off by less than a period:
// each limit widens by one period (open at the widened end, since a
// duration exactly one period beyond cannot come from a good one), and the
// difference of two halves, whose three edges each moved, by two. Wide
// enough, the two ranges of a half overlap (at 50 kHz a 58 µs half shows as
// 40, 60 or 80 µs, and 80 can also be a 90 µs half): the bit then decides,
// its whole length telling a one from a zero.
class BitRules {
 public:
  explicit BitRules(Picoseconds samplePeriod = 0) : period_(samplePeriod) {}

  enum class Value : std::uint8_t { kOne, kZero, kInvalid };
  struct Reading {
    Value value = Value::kInvalid;
    Fault fault;  // why, when invalid
  };

  bool IsOneHalf(Picoseconds length) const;
  bool IsZeroHalf(Picoseconds length) const;
  Reading Read(Picoseconds first, Picoseconds second) const;

  // Whether a duration read from this recording may be one of [low, high].
  bool Within(Picoseconds length, Picoseconds low, Picoseconds high) const;
  // Whether the difference of two halves read from it may be at most `most`.
  bool DifferenceWithin(Picoseconds difference, Picoseconds most) const;

  Picoseconds samplePeriod() const { return period_; }

  static constexpr Picoseconds kOneHalfMin = dcc::kOneHalfMinUs * kMicrosecond;
  static constexpr Picoseconds kOneHalfMax = dcc::kOneHalfMaxUs * kMicrosecond;
  static constexpr Picoseconds kOneHalvesDiffer = dcc::kOneHalvesDifferUs * kMicrosecond;
  static constexpr Picoseconds kZeroHalfMin = dcc::kZeroHalfMinUs * kMicrosecond;
  static constexpr Picoseconds kZeroHalfMax = dcc::kZeroHalfMaxUs * kMicrosecond;
  static constexpr Picoseconds kZeroBitMax = dcc::kZeroBitMaxUs * kMicrosecond;

 private:
  Picoseconds period_;
};

}  // namespace track::decode
