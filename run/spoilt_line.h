// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "services/window_services.h"
#include "system/french_numbers.h"

namespace run {

// The last line of a run that powered the track, when the machine held up
// the signal long enough to spoil packets: how many a decoder had to throw
// away, and how many of them were sent again. Nothing when none were.
inline void PrintSpoiltPackets(services::WindowServices& window, std::int64_t spoilt,
                               std::int64_t resent) {
  if (spoilt == 0) return;
  std::string line =
      spoilt == 1 ? std::string("1 paquet parti abîmé (retardé par la machine)")
                  : sys::FrenchWhole(spoilt) + " paquets partis abîmés (retardés par la machine)";
  if (spoilt == 1) {
    line += resent == 1 ? ", renvoyé" : ", non renvoyé";
  } else if (resent == 0) {
    line += ", aucun renvoyé";
  } else {
    line += ", " + sys::FrenchWhole(resent) + (resent == 1 ? " renvoyé" : " renvoyés");
  }
  window.PrintLine(line);
}

}  // namespace run
