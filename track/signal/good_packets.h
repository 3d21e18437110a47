// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/system_error.h"
#include "track/signal/signal.h"

namespace track {

// The machine held up the signal so often that a count of packets could
// not be made good: the operation stops with the track power cut. what() is
// the user's message, in French.
class TimingLost : public sys::SystemError {
 public:
  using SystemError::SystemError;
};

// Cuts the track power and throws TimingLost for a run that needed `count`
// good packets (`what`, in the user's words: "une rafale de paquets de
// fonction") and got only `good` of the `sent` it was allowed.
[[noreturn]] void StopForLostTiming(Signal& signal, std::string_view what, int count, int sent,
                                    int good);

// A run of packets may send up to this many times its count in all.
inline constexpr int kSendingsPerPacket = 4;

// Sends with `sendOne` until `count` packets went out whole, sending one
// more for each spoilt one, and adds those sent again to `resent`;
// `sendOne` sends one packet (with whatever follows it) and answers whether
// it went out whole. When four times `count` went out and the count is
// still not made good, the run stops by StopForLostTiming.
template <typename SendOne>
void SendGoodPackets(Signal& signal, std::string_view what, int count, std::int64_t& resent,
                     SendOne sendOne) {
  int good = 0;
  int sent = 0;
  while (good < count) {
    if (sent == kSendingsPerPacket * count) StopForLostTiming(signal, what, count, sent, good);
    if (sent++ >= count) ++resent;
    if (sendOne()) ++good;
  }
}

}  // namespace track
