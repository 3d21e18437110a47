// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "operation/shared/window_services.h"
#include "store/system/french_numbers.h"

namespace operation {

// The last line of a run that powered the track, when the machine held up
// the signal long enough to spoil packets: how many a decoder had to throw
// away. Nothing when none were.
inline void PrintSpoiltPackets(WindowServices& window, std::int64_t spoilt) {
  if (spoilt == 0) return;
  window.PrintLine(spoilt == 1 ? std::string("1 paquet parti abîmé (retardé par la machine)")
                               : store::FrenchWhole(spoilt) +
                                     " paquets partis abîmés (retardés par la machine)");
}

}  // namespace operation
