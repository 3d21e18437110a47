// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The acknowledgement room (track/ack/): what a current sensor's line must
// do to count as a decoder's answer (acknowledgement.h), and the listening
// to it in the zero-bits after each packet (here). It knows the signal and
// the port, not which CV is being asked about: the programming says that.

#include <vector>

#include "track/ack/acknowledgement.h"
#include "track/port/ack_line.h"
#include "track/port/track_port.h"
#include "track/signal/signal.h"

namespace track {

// The track while a decoder's answer is awaited: the zero-bits after a
// service-mode packet, with the acknowledgement line read as they go out.
class AckListening {
 public:
  virtual ~AckListening() = default;

  // `zeroBits` zero-bits, as SendGap sends them, each with one reading of
  // the line appended to `heard`. The caller reserves room, so nothing is
  // allocated while the bits go out.
  virtual void SendGapListening(int zeroBits, std::vector<AckSample>& heard) = 0;
};

// The real line: the zero-bits are the bit layer's own, sent one at a time,
// and the status register is read just after each has gone high. The clocked
// layer takes the read's time out of its wait for the next edge; the
// counting layer's zero half grows by it (a few microseconds through ppdev),
// well inside what a decoder accepts. Nothing is read inside a packet.
class TrackListening final : public AckListening {
 public:
  TrackListening(TrackPort& port, Signal& signal, AckLine line)
      : port_(port), signal_(signal), line_(line) {}

  void SendGapListening(int zeroBits, std::vector<AckSample>& heard) override;

 private:
  TrackPort& port_;
  Signal& signal_;
  AckLine line_;
};

}  // namespace track
