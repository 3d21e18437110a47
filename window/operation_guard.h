// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "track/port/track_port.h"

namespace window {

// Every click that starts an operation runs it through here, on the
// window's own thread: the operation holds the thread until it ends, and
// whatever it throws ends only the operation, never the program.
//
// On a failure the track is cut if it may be powered and the cause is shown
// (with a word on the cut, when the cut failed too). In every case the
// trace is brought up to date, and the clicks and keys the user gave while
// the operation held the thread are dropped: they were aimed at a window
// that could not answer, and must not press a button now.
class OperationGuard {
 public:
  using ShowMessage = std::function<void(const QString&)>;

  OperationGuard(track::TrackPort& port, ShowMessage showMessage)
      : port_(port), showMessage_(std::move(showMessage)) {}

  void Run(const std::function<void()>& operation);

 private:
  QString CutTrackPower();
  QString WriteOutTrace();

  track::TrackPort& port_;
  ShowMessage showMessage_;
};

// Handles the events waiting for the window's thread, swallowing the mouse
// buttons, keys, wheel turns and touches among them.
void DropQueuedInput();

}  // namespace window
