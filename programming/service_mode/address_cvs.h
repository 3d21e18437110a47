// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace service_mode {

// One write of the CVs that make an address: a whole byte, or one bit.
struct CvWrite {
  int cv = 0;
  std::uint8_t value = 0;  // the byte, or the bit's value, 0 or 1
  int bit = -1;            // 0 to 7 for a bit; -1 for a byte

  bool operator==(const CvWrite&) const = default;
};

// The writes that give a decoder the address 1 to 10239, in the order that
// keeps it answering to an address it really has throughout: the address
// CVs first, CV 29's choice between them last.
//
// - 1 to 127: CV 1, then bit 5 of CV 29 cleared (the short address in use).
// - 128 to 10239: CV 17 (192 plus the high six bits) and CV 18 (the low
//   byte), then bit 5 of CV 29 set. CV 17 comes first: many decoders keep
//   it aside until CV 18 completes the address.
//
// Empty outside 1 to 10239.
std::vector<CvWrite> AddressWrites(int address);

inline constexpr int kLowestAddress = 1;

}  // namespace service_mode
