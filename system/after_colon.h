// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sys {

// "impossible d'ouvrir …" for "Impossible d'ouvrir …": a message the window
// shows on its own, capital first, as it goes on after the program's name
// and its colon on standard error, where French writes on in lower case. A
// first word in capitals or with a digit (CV, DCC, X11) keeps its letters.
std::string AfterColon(std::string_view sentence);

}  // namespace sys
