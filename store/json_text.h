// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace store {

// A JSON string literal of UTF-8 text, for the reports the program and its
// tools write for scripts: quotes and backslashes escaped, and every
// control character as \u00XX.
std::string JsonString(const std::string& text);

}  // namespace store
