// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "track/ack/listening.h"
#include "track/port/track_port.h"
#include "track/port_choice.h"
#include "track/signal/clocked_track_signal.h"
#include "track/trace/trace.h"
#include "track/track_options.h"
#include "track/virtual/virtual_port.h"

namespace tools {

// The programming track as quendra-cv's command line sets it up: the port
// with its driver and trace, the signal timed by the clock (no freq.txt is
// needed), and the current sensor, which quendra-cv always has.
class CvStation {
 public:
  // `options.ack` must be set.
  CvStation(const track::TrackOptions& options, std::unique_ptr<track::Trace> trace);
  CvStation(const CvStation&) = delete;
  CvStation& operator=(const CvStation&) = delete;

  track::TrackPort& port() { return port_; }
  track::Signal& signal() { return signal_; }
  track::AckListening& listening() { return listening_; }
  // Null unless the port is virtual.
  track::VirtualPort* virtualPort() { return virtualPort_; }

 private:
  CvStation(track::ChosenPort chosen, const track::TrackOptions& options,
            std::unique_ptr<track::Trace> trace);

  track::VirtualPort* virtualPort_;
  track::TrackPort port_;
  track::ClockedTrackSignal signal_;
  track::TrackListening listening_;
};

}  // namespace tools
