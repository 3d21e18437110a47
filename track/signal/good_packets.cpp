// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/good_packets.h"

#include "system/french_numbers.h"

namespace track {

void StopForLostTiming(Signal& signal, std::string_view what, int count, int sent, int good) {
  signal.WriteLines(0);
  throw TimingLost(
      "Cette machine ne peut pas tenir le rythme du signal DCC en ce moment : pendant " +
      std::string(what) + ", " + sys::FrenchWhole(sent) + " paquets sont partis, mais seulement " +
      sys::FrenchWhole(good) +
      " intacts (les autres, abîmés par un front que la machine a retardé), alors qu'il en "
      "fallait " +
      sys::FrenchWhole(count) +
      " de bons.\nLe circuit est coupé. Fermez les programmes qui occupent la machine, puis "
      "recommencez.");
}

}  // namespace track
