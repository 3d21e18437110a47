#include "track/stop_signals.h"

#include <unistd.h>

#include "store/system/held_signals.h"

namespace track {
namespace {

// The one piece of global state of the program: a signal handler has no
// other way to find the port.
TrackPort* stoppingPort = nullptr;

void Stop(int signal) {
  if (stoppingPort != nullptr) stoppingPort->CutFromSignal();
  ::_exit(128 + signal);
}

}  // namespace

StopOnSignals::StopOnSignals(TrackPort& port) {
  stoppingPort = &port;
  struct sigaction action {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  for (const int signal : store::kStopSignals) sigaddset(&action.sa_mask, signal);
  int i = 0;
  for (const int signal : store::kStopSignals) sigaction(signal, &action, &previous_[i++]);
}

StopOnSignals::~StopOnSignals() {
  int i = 0;
  for (const int signal : store::kStopSignals) sigaction(signal, &previous_[i++], nullptr);
  stoppingPort = nullptr;
}

}  // namespace track
