// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// Conversions of text to numbers, shared by the text boxes and the data files.
// A number is an optional sign (+ or -), digits, and optionally a decimal
// separator (. or ,) with more digits; blanks (spaces, tabs) may stand around
// it. Nothing else is accepted: no exponent, no thousands separator, no
// trailing units.

enum class NumberStatus { kOk, kNotANumber, kOutOfRange };

struct Int16Result {
  NumberStatus status = NumberStatus::kNotANumber;
  std::int16_t value = 0;
};

// A 16-bit signed whole number. A fraction goes to the nearest whole number,
// a half to the even neighbour ("6.5" gives 6, "7.5" gives 8). The rounding
// is done on the decimal digits, so no binary fraction can tip it.
Int16Result ParseInt16(std::string_view text);

// Any number in that form, kept with its fraction (the delay count of
// freq.txt). Refuses numbers of 1e15 and beyond, which no count can be, so
// that every number accepted prints and reads back the same.
std::optional<double> ParseDecimal(std::string_view text);

// The decimal text of a number as the program prints and stores it: a whole
// number without a decimal point, otherwise up to six fractional digits with
// trailing zeros dropped.
std::string FormatNumber(double value);

}  // namespace store
