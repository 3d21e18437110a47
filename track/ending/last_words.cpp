// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/last_words.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "system/held_traps.h"
#include "system/monotonic_clock.h"

namespace track {
namespace {

// How long a speaker on another thread waits for the driving thread to be
// held still before it cuts anyway.
constexpr long kParkingWaitNs = 100'000'000;

// A trap handler reads these at any moment: each is one atomic word.
std::atomic<TrackPort*> lastWordsPort{nullptr};
std::atomic<pthread_t> drivingThread{};
static_assert(std::atomic<pthread_t>::is_always_lock_free);
std::atomic<pid_t> drivingThreadId{0};
std::atomic<pid_t> speakingThreadId{0};
std::atomic<bool> drivingThreadParked{false};

int ParkingTrap() { return SIGRTMIN; }

// Runs on the driving thread, wherever it was, and holds it there until the
// program ends: it writes to the port no more. The same signal sent from
// outside, with nobody saying the last words, is a stop like the others.
void Park(int signal) {
  if (speakingThreadId.load() == 0) {
    StopOnTrap(signal);
    return;
  }
  drivingThreadParked.store(true);
  for (;;) ::pause();
}

void InstallParking() {
  struct sigaction action {};
  action.sa_handler = Park;
  action.sa_flags = SA_ONSTACK;
  sigfillset(&action.sa_mask);
  sigaction(ParkingTrap(), &action, nullptr);
}

// From another thread, the cut must come after the driving thread's last
// write, never before it.
void ParkDrivingThread() {
  if (pthread_kill(drivingThread.load(), ParkingTrap()) != 0) return;
  const std::int64_t deadline = sys::MonotonicClock{}.Now() + kParkingWaitNs;
  while (!drivingThreadParked.load() && sys::MonotonicClock{}.Now() < deadline) {
  }
}

}  // namespace

void SetLastWordsPort(TrackPort* port) noexcept {
  if (port != nullptr) {
    drivingThread.store(pthread_self());
    InstallParking();
  }
  drivingThreadId.store(port != nullptr ? ::gettid() : 0);
  lastWordsPort.store(port);
}

// A trap that comes between the two stores finds the thread it names
// either the one it runs on, or one that takes it as soon as that trap is
// let through again: never a thread that is gone.
DrivingFromThisThread::DrivingFromThisThread() noexcept
    : previous_(drivingThread.load()), previousId_(drivingThreadId.load()) {
  if (previousId_ == 0) return;
  drivingThread.store(pthread_self());
  drivingThreadId.store(::gettid());
}

DrivingFromThisThread::~DrivingFromThisThread() {
  if (previousId_ == 0) return;
  drivingThread.store(previous_);
  drivingThreadId.store(previousId_);
}

void SayLastWords() noexcept {
  const pid_t self = ::gettid();
  pid_t speaker = 0;
  if (!speakingThreadId.compare_exchange_strong(speaker, self)) {
    if (speaker == self) return;
    for (;;) ::pause();
  }
  TrackPort* port = lastWordsPort.load();
  if (port == nullptr) return;
  const pid_t driving = drivingThreadId.load();
  if (driving != 0 && driving != self) ParkDrivingThread();
  port->CutFromTrap();
}

bool PassToDrivingThread(int signal) noexcept {
  const pid_t driving = drivingThreadId.load();
  if (driving == 0 || driving == ::gettid()) return false;
  pthread_kill(drivingThread.load(), signal);
  return true;
}

void StopOnTrap(int signal) noexcept {
  // A data file being written is finished first; the stop comes back then.
  if (sys::StopHeldBack(signal)) return;
  if (PassToDrivingThread(signal)) return;
  SayLastWords();
  ::_exit(128 + signal);
}

}  // namespace track
