// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "services/window_services.h"
#include "system/french_numbers.h"

namespace run {

// On a serial line, how often the queue of bytes ran dry while the track
// was powered: each time the line idled and one zero half grew longer, as
// a decoder allows. Empty when it never did.
inline std::string UnderrunText(std::int64_t underruns) {
  if (underruns == 0) return {};
  return "ligne série vidée " + sys::FrenchWhole(underruns) +
         " fois (le programme a pris du retard sur le port) : un demi-bit 0 s'est allongé chaque "
         "fois";
}

// The line above as the last line of a run, when there is one.
inline void PrintUnderruns(services::WindowServices& window, std::int64_t underruns) {
  const std::string text = UnderrunText(underruns);
  if (!text.empty()) window.PrintLine(text);
}

}  // namespace run
