// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "system/number_text.h"

namespace run {

// The text of one printed line: its items one after another with a blank
// between them, texts unchanged and numbers in decimal ("q1= 2300",
// "vitesse = 5", "0 1 1 0 0 0 1 0").
inline std::string LineItem(std::string_view text) { return std::string(text); }
inline std::string LineItem(const char* text) { return text; }
template <typename Number>
requires std::integral<Number> || std::floating_point<Number> std::string LineItem(Number value) {
  return sys::FormatNumber(static_cast<double>(value));
}

template <typename... Items>
std::string Line(const Items&... items) {
  std::string line;
  ((line += (line.empty() ? "" : " ") + LineItem(items)), ...);
  return line;
}

}  // namespace run
