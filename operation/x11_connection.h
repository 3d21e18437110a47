// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>

namespace operation {

// A connection to an X server whose loss is reported instead of ending the
// program. Xlib's answer to a broken connection is to call exit(), deep
// inside whatever call met it; here the call returns instead, lost() becomes
// true, and the owner decides what follows.
//
// To do that Xlib's process-wide handler of broken connections is replaced
// each time such a connection is opened. For any other connection (the
// window's, Qt's own) it calls the handler that was set before it, so their
// behaviour is unchanged: a handler meant for those must be set before the
// first watched connection opens, or pass on in turn.
class WatchedConnection {
 public:
  // Throws KeyStateError when the server named `name` cannot be reached.
  explicit WatchedConnection(const std::string& name);
  // Closes it if Close has not.
  ~WatchedConnection();
  WatchedConnection(const WatchedConnection&) = delete;
  WatchedConnection& operator=(const WatchedConnection&) = delete;

  Display* display() const { return display_; }

  // True from the moment a call on the connection found it broken; it is
  // then never used again but to close it.
  bool lost() const { return lost_.load(std::memory_order_acquire); }
  // Counts the connection lost on the owner's word: a hang-up seen on the
  // socket before Xlib met it, or the socket no longer to be waited on.
  void GiveUp() { lost_.store(true, std::memory_order_release); }

  // Once a call has met the break, Xlib keeps the connection locked for the
  // thread that made it: only that thread may close it. Closing twice does
  // nothing.
  void Close();

 private:
  static void MarkLost(Display* display, void* connection);

  Display* display_;
  std::atomic<bool> lost_{false};
};

}  // namespace operation
