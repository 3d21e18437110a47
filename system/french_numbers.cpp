// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/french_numbers.h"

#include <charconv>
#include <string_view>

namespace sys {
namespace {

// "12000" → "12 000"; a sign in front stays in front.
std::string Grouped(std::string_view digits) {
  std::string sign;
  if (!digits.empty() && digits.front() == '-') {
    sign = "-";
    digits.remove_prefix(1);
  }
  if (digits.size() < 4) return sign + std::string(digits);
  std::string text = sign;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += kNarrowSpace;
    text += digits[i];
  }
  return text;
}

}  // namespace

std::string FrenchWhole(long long value) { return Grouped(std::to_string(value)); }

std::string FrenchDecimal(double value, int fractionalDigits) {
  // to_chars, unlike printf, writes a point whatever the desktop's language.
  char text[400];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, fractionalDigits)
          .ptr;
  std::string_view all(text, static_cast<std::size_t>(end - text));
  // A value that rounds to zero loses its sign: "-0,0" says nothing more.
  if (all.front() == '-' && all.find_first_not_of("-0.") == std::string_view::npos)
    all.remove_prefix(1);
  const auto point = all.find('.');
  if (point == std::string_view::npos) return Grouped(all);
  return Grouped(all.substr(0, point)) + "," + std::string(all.substr(point + 1));
}

}  // namespace sys
