// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/address_cvs.h"

#include "dcc/cv_numbers.h"

namespace service_mode {

std::vector<CvWrite> AddressWrites(int address) {
  if (address < kLowestAddress || address > dcc::kHighestLongAddress) return {};
  if (address <= dcc::kHighestShortAddress) {
    return {{dcc::kCvShortAddress, static_cast<std::uint8_t>(address)},
            {dcc::kCvConfiguration, 0, dcc::kConfigLongAddress}};
  }
  return {
      {dcc::kCvLongAddressHigh, static_cast<std::uint8_t>(dcc::kLongAddressMark + (address >> 8))},
      {dcc::kCvLongAddressLow, static_cast<std::uint8_t>(address & 0xFF)},
      {dcc::kCvConfiguration, 1, dcc::kConfigLongAddress}};
}

}  // namespace service_mode
