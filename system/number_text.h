// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sys {

// Conversions of text to numbers, shared by the text boxes, the data files
// and the command lines.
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

// The numbers ParseInt16 takes, as the French texts write them:
// "-32 768 à 32 767".
std::string Int16Range();

// Any number in that form, kept with its fraction (the delay count of
// freq.txt). Refuses numbers of 1e15 and beyond, which no count can be, so
// that every number accepted prints and reads back the same.
std::optional<double> ParseDecimal(std::string_view text);

// The decimal text of a number as the program prints and stores it: a whole
// number without a decimal point, otherwise up to six fractional digits with
// trailing zeros dropped.
std::string FormatNumber(double value);

namespace number_text {

// The number `text` writes when its digits start at `digitsFrom` (after a
// minus sign, say) and run to its end.
template <std::integral Integer>
std::optional<Integer> Whole(std::string_view text, std::size_t digitsFrom) {
  if (text.size() <= digitsFrom || text[digitsFrom] < '0' || text[digitsFrom] > '9')
    return std::nullopt;
  Integer value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace number_text

// A whole number as a command line, a file of the program or of the kernel
// gives it: decimal digits alone, no sign, no blank; nothing for any other
// text or for a number beyond Integer. Its bounds are the caller's, which
// names them in its message.
template <std::integral Integer = int>
std::optional<Integer> WholeNumber(std::string_view text) {
  return number_text::Whole<Integer>(text, 0);
}

// The same, with a minus sign allowed before the digits, for the files
// where a negative number means something or is refused by name.
template <std::signed_integral Integer = int>
std::optional<Integer> SignedWholeNumber(std::string_view text) {
  return number_text::Whole<Integer>(text, text.starts_with('-') ? 1 : 0);
}

}  // namespace sys
