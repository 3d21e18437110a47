// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "store/data_files.h"

namespace store {

// The address entry's rules, apart from the boxes that show them.
//
// Only short addresses 0 to 15 can be entered: loco1.txt keeps them as the
// binary digits of cells 5 to 8, and any other number would be stored as
// cells that are not digits (16 as 2 4 8 16) and drive another locomotive
// than the one shown. Files that already hold such cells are still read
// back as their sum.

// The steps every address box takes with what was typed, in this order: text
// that is only blanks, text that is no number, a number beyond the 16-bit
// range, a whole number outside the range the box allows, else the address.
// Numbers are read as every box of the program reads them (blanks around
// allowed, a fraction rounded to the nearest, a half to the even one); the
// value is kept when only the box's range refuses it.
struct AddressRange {
  int lowest;
  int highest;
};

enum class TypedAddressProblem { kNone, kBlank, kNotANumber, kBeyond16Bits, kOutOfRange };

struct TypedAddress {
  TypedAddressProblem problem;
  std::int16_t value;
};

TypedAddress ReadTypedAddress(std::string_view typed, AddressRange range);

// The address typed in the entry box: a whole number from 0 to 15, blanks
// around it allowed, a fraction rounded to the nearest (a half to the even
// neighbour). Throws InputError with the reason when the text is refused.
std::int16_t ParseAddressEntry(std::string_view typed);

// The address loco1.txt holds, as the entry boxes show it: the sum of cells
// 5 to 8 by their weights. Throws FileError when the file cannot be read or
// its cells add up beyond the 16-bit range.
std::int16_t ReadStoredAddress(const DataFolder& folder);

// Stores an address entered in loco1.txt, replacing the file whole. Throws
// FileError (a read-only file is refused).
void StoreAddress(const DataFolder& folder, std::int16_t address);

}  // namespace store
