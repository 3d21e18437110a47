// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "track/ack/listening.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/stop_traps.h"
#include "track/port/track_port.h"
#include "track/serial/serial_listening.h"
#include "track/serial/serial_track_signal.h"
#include "track/signal/signal.h"
#include "track/track_options.h"
#include "track/virtual/virtual_port.h"

namespace track {

// How a program wants to be told of the ways it ends that it does not
// choose: a line of its own on standard error when exit() is called from
// inside (CutOnFatalEnds), and what a write to a closed pipe does.
struct StationEnds {
  CutOnFatalEnds::ExitNotice onExit = nullptr;
  BrokenPipe brokenPipe = BrokenPipe::kStops;
};

// Throws, and writes nothing, when the program may not write its trace at
// `path`: over a file the user keeps, say. Each program names its own.
using RefuseTrace = void (*)(const std::filesystem::path& path);

// A program's whole track, built from its track options, the same way for
// every program: the port with its driver, the trace, the signal, the
// listening to the current sensor, and the guards that cut the track on
// every way of ending the program can catch (a stop signal, a crash, an
// exit from inside) while the station lives. One station at a time in a
// program: the guards hold the one port the signal handlers know.
class Station {
 public:
  // Throws what `refuseTrace` throws, and writes nothing, when it refuses
  // the trace; sys::FileError when the trace cannot be created. The port
  // opens at its first write.
  Station(const TrackOptions& options, const StationEnds& ends, RefuseTrace refuseTrace);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  TrackPort& port() { return port_; }
  Signal& signal() { return *signal_; }
  // The decoder's answers, heard on the line of --ack; null without it.
  AckListening* listening() { return listening_.get(); }
  // The pulses taken for an answer on that line (--ack-max).
  const AnswerLimits& answerLimits() const { return answerLimits_; }
  // Null unless the port is virtual.
  VirtualPort* virtualPort() { return virtualPort_; }
  // The decoder of the virtual port or of the virtual serial adapter, up
  // to date with the track until now; null on real hardware.
  const VirtualDecoder* virtualDecoder();

  // The serial line and its signal; null on the parallel port.
  serial::SerialPort* serialPort() { return serialPort_; }
  serial::SerialTrackSignal* serialSignal() { return serialSignal_; }
  // The listening on the serial line's modem input, for what it must tell
  // the user once; null without --ack or on the parallel port.
  serial::SerialListening* serialListening() { return serialListening_; }

  // On a serial line, opens it now and answers what the device made, its
  // rate and its cell, for the user; from then on `show` is told what the
  // listening finds it must say of the device, when it does. Nothing on the
  // parallel port. Throws PortError when the line cannot be opened.
  std::optional<std::string> OpenSerialLine(std::function<void(const std::string&)> show);

 private:
  Station(ChosenPort chosen, const TrackOptions& options, const StationEnds& ends,
          RefuseTrace refuseTrace);

  VirtualPort* virtualPort_;
  VirtualSerialAdapter* virtualSerial_;
  serial::SerialPort* serialPort_;
  TrackPort port_;
  std::unique_ptr<Signal> signal_;
  serial::SerialTrackSignal* serialSignal_ = nullptr;
  std::unique_ptr<AckListening> listening_;
  serial::SerialListening* serialListening_ = nullptr;
  AnswerLimits answerLimits_;
  StopOnTraps stop_;
  CutOnFatalEnds crashOrExit_;
};

}  // namespace track
