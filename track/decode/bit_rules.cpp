// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/bit_rules.h"

namespace track::decode {

bool BitRules::Within(Picoseconds length, Picoseconds low, Picoseconds high) const {
  if (period_ == 0) return low <= length && length <= high;
  return low - period_ < length && length < high + period_;
}

bool BitRules::DifferenceWithin(Picoseconds difference, Picoseconds most) const {
  if (difference < 0) difference = -difference;
  return period_ == 0 ? difference <= most : difference < most + 2 * period_;
}

bool BitRules::IsOneHalf(Picoseconds length) const {
  return Within(length, kOneHalfMin, kOneHalfMax);
}

bool BitRules::IsZeroHalf(Picoseconds length) const {
  return Within(length, kZeroHalfMin, kZeroHalfMax);
}

BitRules::Reading BitRules::Read(Picoseconds first, Picoseconds second) const {
  const Picoseconds whole = first + second;
  const bool oneFirst = IsOneHalf(first);
  const bool oneSecond = IsOneHalf(second);
  if (oneFirst && oneSecond && Within(whole, 2 * kOneHalfMin, 2 * kOneHalfMax) &&
      DifferenceWithin(first - second, kOneHalvesDiffer)) {
    return {Value::kOne, {}};
  }
  const bool zeroFirst = IsZeroHalf(first);
  const bool zeroSecond = IsZeroHalf(second);
  if (zeroFirst && zeroSecond && Within(whole, 2 * kZeroHalfMin, kZeroBitMax))
    return {Value::kZero, {}};

  if (!oneFirst && !zeroFirst) return {Value::kInvalid, {FaultKind::kHalfOutOfRange, first}};
  if (!oneSecond && !zeroSecond) return {Value::kInvalid, {FaultKind::kHalfOutOfRange, second}};
  if (zeroFirst && zeroSecond && whole > kZeroBitMax)
    return {Value::kInvalid, {FaultKind::kZeroTooLong, whole}};
  if (oneFirst && oneSecond && !DifferenceWithin(first - second, kOneHalvesDiffer)) {
    return {Value::kInvalid, {FaultKind::kUnequalHalves, first, second}};
  }
  return {Value::kInvalid, {FaultKind::kMixedHalves, first, second}};
}

}  // namespace track::decode
