#include "track/stop_signals.h"

#include <unistd.h>

#include "store/held_signals.h"

namespace track {
namespace {

// The one piece of global state of the program: a signal handler has no
// other way to find the port, nor the thread that drives it.
TrackPort* stoppingPort = nullptr;
pid_t drivingThread = 0;

void Stop(int signal) {
  // A data file being written is finished first; the stop comes back then.
  if (store::StopHeldBack(signal)) return;
  // The cut must be the last write to the port: only the thread that drives
  // it can make it so. A signal that reached another thread is sent on.
  if (::gettid() != drivingThread) {
    ::tgkill(::getpid(), drivingThread, signal);
    return;
  }
  if (stoppingPort != nullptr) stoppingPort->CutFromSignal();
  ::_exit(128 + signal);
}

}  // namespace

StopOnSignals::StopOnSignals(TrackPort& port) {
  stoppingPort = &port;
  drivingThread = ::gettid();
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
