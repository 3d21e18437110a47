// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "store/address.h"

namespace programming {

// The short addresses a decoder can be given here. 0 is not one of them:
// a decoder whose CV 1 holds 0 leaves digital mode and may run the
// locomotive away on the track's power. (0 stays valid as the broadcast
// address in operation mode.) Four cells carry the address, hence 15.
inline constexpr int kLowestNewAddress = 1;
inline constexpr int kHighestNewAddress = store::kHighestAddress;

// The new address as typed, converted as every text box of the program
// converts numbers (a fraction to the nearest whole number, a half to the
// even one). Throws sys::InputError, with a French message that says why
// and what to type, for text that is not a number and for any number that is
// not a programmable address.
std::int16_t ReadNewAddress(std::string_view text);

}  // namespace programming
