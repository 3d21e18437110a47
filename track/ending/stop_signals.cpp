// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/stop_signals.h"

#include <unistd.h>

#include "system/held_signals.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/last_words.h"

namespace track {
namespace {

void Stop(int signal) {
  // A data file being written is finished first; the stop comes back then.
  if (sys::StopHeldBack(signal)) return;
  if (PassToDrivingThread(signal)) return;
  SayLastWords();
  ::_exit(128 + signal);
}

}  // namespace

StopOnSignals::StopOnSignals(TrackPort& port) {
  SetLastWordsPort(&port);
  struct sigaction action {};
  action.sa_handler = Stop;
  // A crash inside the handler is not handled again: it ends the program
  // at once, as a blocked fault does.
  sigemptyset(&action.sa_mask);
  for (const int signal : sys::kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
  int i = 0;
  for (const int signal : sys::kStopSignals) sigaction(signal, &action, &previous_[i++]);
}

StopOnSignals::~StopOnSignals() {
  int i = 0;
  for (const int signal : sys::kStopSignals) sigaction(signal, &previous_[i++], nullptr);
  SetLastWordsPort(nullptr);
}

}  // namespace track
