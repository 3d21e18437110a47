#pragma once

#include <pthread.h>
#include <sched.h>

namespace track {

// For a thread that works beside the one driving the track (the trace's
// writer, a data file being stored): as a batch thread, its wake-ups never
// take the processor from the driving thread at once, on a machine so busy
// that both share one; the scheduler lets it run at its next turn instead.
// A failure only leaves the thread as it was.
inline void RunInTheBackground() {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

}  // namespace track
