// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "dcc/bit_limits.h"

namespace track {

// When the line changed, as the clock saw it: the port write happened
// between a reading taken just before it and one taken just after, and the
// trace records its own time in between.
struct EdgeTime {
  std::int64_t before = 0;  // ns on the monotonic clock
  std::int64_t after = 0;
};

// What a half lasted at the least and at the most, from the edges that
// bound it.
struct HalfSpan {
  std::int64_t shortest = 0;
  std::int64_t longest = 0;
};

inline HalfSpan SpanBetween(EdgeTime start, EdgeTime end) {
  return {end.before - start.after, end.after - start.before};
}

// The limits a sent bit is held to, in ns: a decoder's, except that a zero
// half is held to the command station's 9,900 µs instead of the 10,000 µs a
// decoder still takes.
struct HalfLimits {
  static constexpr std::int64_t kNsPerUs = 1000;
  static constexpr std::int64_t kOneHalfMin = dcc::kOneHalfMinUs * kNsPerUs;
  static constexpr std::int64_t kOneHalfMax = dcc::kOneHalfMaxUs * kNsPerUs;
  static constexpr std::int64_t kOneHalvesDiffer = dcc::kOneHalvesDifferUs * kNsPerUs;
  static constexpr std::int64_t kZeroHalfMin = dcc::kZeroHalfMinUs * kNsPerUs;
  static constexpr std::int64_t kZeroHalfMax = dcc::kStationZeroHalfMaxUs * kNsPerUs;
  static constexpr std::int64_t kZeroBitMax = dcc::kZeroBitMaxUs * kNsPerUs;
  static_assert(kZeroHalfMax <= dcc::kZeroHalfMaxUs * kNsPerUs);
};

// Whether a decoder takes the bit whatever the exact edge times within
// their spans were. A one-bit: both halves 52–64 µs, differing by 6 µs at
// most. A zero-bit: both halves 90–9,900 µs, 12,000 µs at most together.
// The packet end bit is a one-bit like the others, both its halves held to
// the same limits.
bool OneBitSound(HalfSpan first, HalfSpan second);
bool ZeroBitSound(HalfSpan first, HalfSpan second);

}  // namespace track
