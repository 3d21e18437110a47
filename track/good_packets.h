// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "track/signal.h"

namespace track {

// The machine held up the signal so often that a count of packets could
// not be made good: the operation stops with the track power cut. what() is
// the user's message, in French.
class TimingLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Cuts the track power and throws TimingLost for a run of `count` packets
// (`what`, in the user's words: "une rafale de paquets de fonction") of which `spoilt` went out
// spoilt.
[[noreturn]] void StopForLostTiming(Signal& signal, std::string_view what, int count, int spoilt);

// Sends with `sendOne` until `count` packets went out whole, sending one
// more for each spoilt one; `sendOne` sends one packet (with whatever
// follows it) and answers whether it went out whole. At most `count`
// packets are sent again: the one spoilt past that stops the run by
// StopForLostTiming.
template <typename SendOne>
void SendGoodPackets(Signal& signal, std::string_view what, int count, SendOne sendOne) {
  int spoilt = 0;
  for (int good = 0; good < count;) {
    if (sendOne()) {
      ++good;
      continue;
    }
    if (++spoilt > count) StopForLostTiming(signal, what, count, spoilt);
  }
}

}  // namespace track
