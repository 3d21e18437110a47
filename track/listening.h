#pragma once

#include <vector>

#include "track/ack_line.h"
#include "track/acknowledgement.h"
#include "track/track_signal.h"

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

// The real line: each zero-bit is the bit layer's two writes and halves,
// and the status register is read halfway through the high half, far from
// both edges. The read lengthens that half by the time it takes (a few
// microseconds through ppdev), well inside what a decoder accepts of a
// zero-bit; nothing is read inside a packet.
class TrackListening final : public AckListening {
 public:
  TrackListening(TrackPort& port, const TrackSignal& signal, AckLine line)
      : port_(port), signal_(signal), line_(line) {}

  void SendGapListening(int zeroBits, std::vector<AckSample>& heard) override;

 private:
  TrackPort& port_;
  const TrackSignal& signal_;
  AckLine line_;
};

}  // namespace track
