// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The acknowledgement room (track/ack/): what a current sensor's line must
// do to count as a decoder's answer (acknowledgement.h), and the listening
// to it while the signal sends (here). It knows the signal and the port,
// not which CV is being asked about: the programming says that.

#include <cstdint>
#include <span>
#include <vector>

#include "dcc/bit_cells.h"
#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/ack/acknowledgement.h"
#include "track/port/ack_line.h"
#include "track/port/track_port.h"
#include "track/signal/signal.h"

namespace track {

// The track while a decoder's answer is awaited: the acknowledgement line
// read as packets and zero-bits go out, wherever the signal can read it
// and keep its edges on time.
class AckListening {
 public:
  virtual ~AckListening() = default;

  // From now until StopHearing, every reading of the line is appended to
  // `heard`, in time order. The caller reserves room: nothing is allocated
  // while bits go out, and a reading that finds no room left is dropped.
  virtual void StartHearing(std::vector<AckSample>& heard) = 0;
  virtual void StopHearing() = 0;

  // The time on the clock the readings are timed by, ns.
  virtual std::int64_t Now() = 0;

  // The packet, and the zero-bits after it, that the track carries once a
  // question is sent while the line's answer to it may still be on its way
  // (StopHearing): a packet that keeps the decoder where the question left
  // it, as a reset packet keeps it in service mode. A line read between
  // the edges has heard everything by then and never needs it; without
  // one, zero-bits fill that time. `packet` must outlive the listening.
  virtual void KeepFedWith(int /*preamble*/, std::span<const dcc::BitCells> /*packet*/,
                           int /*zeroBitsAfter*/) {}
};

// Hears from its construction to the end of its scope, by a return or by
// an error.
class HearingScope {
 public:
  HearingScope(AckListening& listening, std::vector<AckSample>& heard) : listening_(listening) {
    listening_.StartHearing(heard);
  }
  ~HearingScope() { listening_.StopHearing(); }
  HearingScope(const HearingScope&) = delete;
  HearingScope& operator=(const HearingScope&) = delete;

 private:
  AckListening& listening_;
};

// `zeroBits` zero-bits, the line read as they go out.
void SendGapListening(Signal& signal, AckListening& listening, int zeroBits,
                      std::vector<AckSample>& heard);

// The real line: the signal reads the status register between its edges
// (ReadLineWhileSending), and each reading is timed on `Clock` just after.
// The trace notes each reading too.
template <sys::Clock Clock>
class BasicTrackListening final : public AckListening, private LineReader {
 public:
  BasicTrackListening(TrackPort& port, Signal& signal, AckLine line, Clock clock = {})
      : port_(port), signal_(signal), line_(line), clock_(clock) {}
  ~BasicTrackListening() override {
    if (heard_ != nullptr) signal_.ReadLineWhileSending(nullptr);
  }
  BasicTrackListening(const BasicTrackListening&) = delete;
  BasicTrackListening& operator=(const BasicTrackListening&) = delete;

  void StartHearing(std::vector<AckSample>& heard) override {
    heard_ = &heard;
    signal_.ReadLineWhileSending(this);
  }
  void StopHearing() override {
    signal_.ReadLineWhileSending(nullptr);
    heard_ = nullptr;
  }
  std::int64_t Now() override { return clock_.Now(); }

 private:
  void ReadLine() override {
    const bool active = line_.Active(port_.ReadStatus());
    if (heard_->size() < heard_->capacity()) heard_->push_back({clock_.Now(), active});
    port_.RecordAck(active);
  }

  TrackPort& port_;
  Signal& signal_;
  AckLine line_;
  Clock clock_;
  std::vector<AckSample>* heard_ = nullptr;
};

using TrackListening = BasicTrackListening<sys::MonotonicClock>;

}  // namespace track
