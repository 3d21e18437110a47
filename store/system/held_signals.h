#pragma once

#include <signal.h>

namespace store {

// The signals that stop the program: the terminal's interrupt and quit, a
// hang-up, and the polite kill. The program cuts the track and ends on each.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds the stop signals back for the life of the object, so that a file
// being written is finished before the program stops; a signal that arrives
// meanwhile is delivered when the object goes.
class HeldStopSignals {
 public:
  HeldStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : kStopSignals) sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~HeldStopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace store
