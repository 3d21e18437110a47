// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// Busy processes of the benchmark's own beside what it measures: each child
// spins until the parent ends it, by its PID, when the load goes. A child
// whose parent dies in between is ended by the kernel (PR_SET_PDEATHSIG), so
// none outlives the benchmark. Start it before any thread: fork copies only
// the calling one.
class BusyLoad {
 public:
  explicit BusyLoad(int processes) {
    children_.reserve(static_cast<std::size_t>(processes));
    const pid_t parent = ::getpid();
    for (int i = 0; i < processes; ++i) {
      const pid_t child = ::fork();
      if (child < 0) {
        std::perror("serial_bench: fork");
        std::exit(1);
      }
      if (child == 0) Spin(parent);
      children_.push_back(child);
    }
  }
  ~BusyLoad() {
    for (const pid_t child : children_) ::kill(child, SIGKILL);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

  const std::vector<pid_t>& children() const { return children_; }

 private:
  [[noreturn]] static void Spin(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  }

  std::vector<pid_t> children_;
};

}  // namespace bench
