// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station/stop_requests.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "system/system_error.h"

namespace tools {
namespace {

sigset_t StopTraps() {
  sigset_t traps;
  sigemptyset(&traps);
  for (const int trap : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&traps, trap);
  return traps;
}

}  // namespace

StopRequests::StopRequests() {
  const sigset_t traps = StopTraps();
  const int error = ::pthread_sigmask(SIG_BLOCK, &traps, &previous_);
  if (error != 0) sys::ThrowFromErrno<sys::SystemError>("signalfd", "de préparer l'arrêt", error);
  fd_ = server::OwnedFd(::signalfd(-1, &traps, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!fd_.valid()) {
    const int failure = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    sys::ThrowFromErrno<sys::SystemError>("signalfd", "de préparer l'arrêt", failure);
  }
}

int StopRequests::Take() {
  signalfd_siginfo taken{};
  if (::read(fd_.get(), &taken, sizeof taken) != static_cast<ssize_t>(sizeof taken)) return 0;
  return static_cast<int>(taken.ssi_signo);
}

// Stops asked for once the loop ended are taken here, so that none comes
// back when the traps are let through again.
StopRequests::~StopRequests() {
  while (Take() != 0) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tools
