// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/good_packets.h"

namespace track {

void StopForLostTiming(Signal& signal, std::string_view what, int count, int spoilt) {
  signal.WriteLines(0);
  throw TimingLost(
      "Cette machine ne peut pas tenir le rythme du signal DCC en ce moment : pendant " +
      std::string(what) + ", " + std::to_string(spoilt) + " des paquets envoyés sont partis " +
      "abîmés (un front retardé par la machine), alors qu'il en fallait " + std::to_string(count) +
      " de bons et qu'on ne pouvait en refaire que " + std::to_string(count) +
      ".\nLe circuit est coupé. Fermez les programmes qui occupent la machine, puis "
      "recommencez.");
}

}  // namespace track
