// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ack/listening.h"

namespace track {

void SendGapListening(Signal& signal, AckListening& listening, int zeroBits,
                      std::vector<AckSample>& heard) {
  const HearingScope hearing(listening, heard);
  signal.SendGap(zeroBits);
}

}  // namespace track
