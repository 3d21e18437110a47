// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "system/french_numbers.h"

namespace sys {
namespace {

struct DecimalParts {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

constexpr double kLargestDecimal = 1e15;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TakeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  const std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

std::optional<DecimalParts> SplitDecimal(std::string_view text) {
  text = TrimBlanks(text);
  DecimalParts parts;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    parts.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  parts.whole = TakeDigits(text);
  if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
    text.remove_prefix(1);
    parts.fraction = TakeDigits(text);
  }
  if (!text.empty() || (parts.whole.empty() && parts.fraction.empty())) return std::nullopt;
  return parts;
}

std::string_view DropLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// True when the fraction rounds the whole part away from zero.
bool RoundsUp(std::string_view fraction, bool wholeIsOdd) {
  if (fraction.empty() || fraction.front() < '5') return false;
  if (fraction.front() > '5') return true;
  for (const char c : fraction.substr(1)) {
    if (c != '0') return true;
  }
  return wholeIsOdd;
}

}  // namespace

Int16Result ParseInt16(std::string_view text) {
  const auto parts = SplitDecimal(text);
  if (!parts) return {NumberStatus::kNotANumber, 0};
  const std::string_view whole = DropLeadingZeros(parts->whole);
  if (whole.size() > 6) return {NumberStatus::kOutOfRange, 0};
  long magnitude = whole.empty() ? 0 : std::stol(std::string(whole));
  if (RoundsUp(parts->fraction, magnitude % 2 == 1)) ++magnitude;
  const long value = parts->negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return {NumberStatus::kOutOfRange, 0};
  return {NumberStatus::kOk, static_cast<std::int16_t>(value)};
}

std::string Int16Range() { return FrenchWhole(INT16_MIN) + " à " + FrenchWhole(INT16_MAX); }

std::optional<double> ParseDecimal(std::string_view text) {
  const auto parts = SplitDecimal(text);
  if (!parts || DropLeadingZeros(parts->whole).size() > 15) return std::nullopt;
  std::string normal(parts->negative ? "-" : "");
  normal.append(parts->whole.empty() ? "0" : parts->whole);
  normal.append(".").append(parts->fraction).append("0");
  double value = 0;
  std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // Fifteen nines and a fraction round up to 1e15: the limit is on the value.
  if (std::fabs(value) >= kLargestDecimal) return std::nullopt;
  return value;
}

std::string FormatNumber(double value) {
  // to_chars, unlike printf, ignores the locale: the program prints and
  // stores a decimal point whatever language the desktop runs in.
  char text[64];
  const bool whole =
      std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kLargestDecimal;
  const auto end =
      whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr
            : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
  std::string formatted(text, end);
  if (!whole && formatted.find('.') != std::string::npos) {
    while (formatted.back() == '0') formatted.pop_back();
    if (formatted.back() == '.') formatted.pop_back();
  }
  return formatted == "-0" ? "0" : formatted;
}

}  // namespace sys
