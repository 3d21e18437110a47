// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/after_colon.h"

namespace sys {
namespace {

constexpr unsigned char kLatinLead = 0xC3;          // À to ß in UTF-8: 0xC3 0x80 to 0xC3 0x9F
constexpr unsigned char kLatinCapitalFirst = 0x80;  // À
constexpr unsigned char kLatinCapitalLast = 0x9E;   // Þ
constexpr unsigned char kLatinTimes = 0x97;         // ×, no letter
constexpr char kCaseBit = 0x20;

bool IsAsciiCapital(char c) { return c >= 'A' && c <= 'Z'; }

// The length of the capital letter that starts `text` (1 for A to Z, 2 for
// À to Þ), or 0 when it starts with no capital.
std::size_t CapitalLength(std::string_view text) {
  if (text.empty()) return 0;
  if (IsAsciiCapital(text[0])) return 1;
  if (text.size() < 2 || static_cast<unsigned char>(text[0]) != kLatinLead) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  const bool capital =
      second >= kLatinCapitalFirst && second <= kLatinCapitalLast && second != kLatinTimes;
  return capital ? 2 : 0;
}

// A word whose second character is a capital or a digit is a name to keep
// as it is written: CV, DCC, X11, VCD.
bool StartsAName(std::string_view text, std::size_t first) {
  if (text.size() <= first) return false;
  const char next = text[first];
  return CapitalLength(text.substr(first)) > 0 || (next >= '0' && next <= '9');
}

}  // namespace

std::string AfterColon(std::string_view sentence) {
  std::string text(sentence);
  const std::size_t first = CapitalLength(text);
  if (first == 0 || StartsAName(text, first)) return text;
  text[first - 1] = static_cast<char>(text[first - 1] | kCaseBit);
  return text;
}

}  // namespace sys
