// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/address_cvs.h"

#include "track/cv_numbers.h"

namespace programming {

std::vector<CvWrite> AddressWrites(int address) {
  if (address < kLowestAddress || address > track::kHighestLongAddress) return {};
  if (address <= track::kHighestShortAddress) {
    return {{track::kCvShortAddress, static_cast<std::uint8_t>(address)},
            {track::kCvConfiguration, 0, track::kConfigLongAddress}};
  }
  return {{track::kCvLongAddressHigh,
           static_cast<std::uint8_t>(track::kLongAddressMark + (address >> 8))},
          {track::kCvLongAddressLow, static_cast<std::uint8_t>(address & 0xFF)},
          {track::kCvConfiguration, 1, track::kConfigLongAddress}};
}

}  // namespace programming
