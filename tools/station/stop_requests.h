// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include "server/owned_fd.h"

namespace tools {

// The traps that ask the station to stop (SIGINT, SIGTERM, SIGHUP), taken
// as a file descriptor that the server's loop polls, so that the station
// ends its loop, lets its engine cut the track and writes its trace out as
// on any other end. They are blocked on the thread that makes this object
// and on every thread it starts afterwards: make it before the engine.
// The other stop traps keep the station's guards, which cut the track from
// their handler.
class StopRequests {
 public:
  // Throws sys::SystemError when the descriptor cannot be made.
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Readable once a stop is asked for.
  int fd() const { return fd_.get(); }

  // The trap that asked for the stop, taken off the descriptor; 0 when none
  // came.
  int Take();

 private:
  sigset_t previous_{};
  server::OwnedFd fd_;
};

}  // namespace tools
