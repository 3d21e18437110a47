// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace dcc {

// What a decoder takes as a bit, in µs: a one-bit is two halves of 52 to 64
// µs that differ by 6 µs at most; a zero-bit two halves of 90 to 10,000 µs,
// 12,000 µs at most together. A command station holds a zero half to
// 9,900 µs.
inline constexpr std::int64_t kOneHalfMinUs = 52;
inline constexpr std::int64_t kOneHalfMaxUs = 64;
inline constexpr std::int64_t kOneHalvesDifferUs = 6;
inline constexpr std::int64_t kZeroHalfMinUs = 90;
inline constexpr std::int64_t kZeroHalfMaxUs = 10'000;
inline constexpr std::int64_t kZeroBitMaxUs = 12'000;
inline constexpr std::int64_t kStationZeroHalfMaxUs = 9'900;

}  // namespace dcc
