// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Ways of ending are tried in a child process of the test: the child drives
// a port with a trace and ends as it may, and the test reads its wait status
// and the trace it leaves.

namespace track_testing {

// The levels D0 and D1 at the end of a trace, and whether it ends with a
// time line after the last change.
struct TraceEnd {
  std::string levels = "??";
  bool timeLineLast = false;
};

TraceEnd EndOf(const std::string& vcd);

// A child forked to run `body` (which must not return) with the write end of
// a pipe; it writes one byte there once it is going.
struct Child {
  pid_t pid = -1;
  int ready = -1;  // read end
};

Child Fork(const std::function<void(int ready)>& body);

// In the child: writes the byte that says it is going (or ends at once,
// which the parent then sees).
void SayGoing(int ready);

// Waits until the child has written its byte; false when it ended before.
bool WaitUntilGoing(const Child& child);

// In a child that will die: no core file is left behind.
void WithoutCore();

// Whether a process that neither handles, ignores nor blocks `signal` dies
// of it (signal(7): "Term" or "Core"); one it stops instead is let go.
bool EndsAProcessUnhandled(int signal);

// Its wait status, or nothing (and the child killed) when it still ran
// after `most`.
std::optional<int> WaitAtMost(const Child& child, std::chrono::milliseconds most);

}  // namespace track_testing
