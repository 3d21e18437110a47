// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

#include "app/command_line.h"
#include "store/data_files.h"
#include "track/ack/listening.h"
#include "track/port/track_port.h"
#include "track/port_choice.h"
#include "track/signal/signal.h"
#include "track/trace/trace.h"
#include "track/virtual/virtual_port.h"
#include "window/frm_main.h"

namespace app {

// The track side of the program as the command line sets it up: the port
// with its driver and trace, the bit layer, the current sensor when there
// is one, and the virtual decoder when the port is virtual.
class Station {
 public:
  Station(const Options& options, std::unique_ptr<track::Trace> trace);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // The operations of the window's buttons on this track and the data files
  // of `folder`.
  window::Operations Operations(const store::DataFolder& folder);

  track::TrackPort& port() { return port_; }
  track::Signal& signal() { return *signal_; }
  // Null unless the port is virtual.
  track::VirtualPort* virtualPort() { return virtualPort_; }

 private:
  Station(track::ChosenPort chosen, const Options& options, std::unique_ptr<track::Trace> trace);

  track::VirtualPort* virtualPort_;
  track::TrackPort port_;
  std::unique_ptr<track::Signal> signal_;
  std::optional<track::TrackListening> listening_;
  track::AnswerLimits answerLimits_;
};

}  // namespace app
