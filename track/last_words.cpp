#include "track/last_words.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace track {
namespace {

std::atomic<TrackPort*> lastWordsPort{nullptr};
pthread_t drivingThread{};
std::atomic<pid_t> drivingThreadId{0};
std::atomic<pid_t> speakingThreadId{0};

}  // namespace

void SetLastWordsPort(TrackPort* port) noexcept {
  if (port != nullptr) drivingThread = pthread_self();
  drivingThreadId.store(port != nullptr ? ::gettid() : 0);
  lastWordsPort.store(port);
}

void SayLastWords() noexcept {
  const pid_t self = ::gettid();
  pid_t speaker = 0;
  if (!speakingThreadId.compare_exchange_strong(speaker, self)) {
    if (speaker == self) return;
    for (;;) ::pause();
  }
  if (TrackPort* port = lastWordsPort.load()) port->CutFromSignal();
}

bool PassToDrivingThread(int signal) noexcept {
  const pid_t driving = drivingThreadId.load();
  if (driving == 0 || driving == ::gettid()) return false;
  pthread_kill(drivingThread, signal);
  return true;
}

}  // namespace track
