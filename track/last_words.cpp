#include "track/last_words.h"

#include <unistd.h>

#include <atomic>

namespace track {
namespace {

std::atomic<TrackPort*> lastWordsPort{nullptr};
std::atomic<pid_t> speakingThread{0};

}  // namespace

void SetLastWordsPort(TrackPort* port) noexcept { lastWordsPort.store(port); }

void SayLastWords() noexcept {
  const pid_t self = ::gettid();
  pid_t speaker = 0;
  if (!speakingThread.compare_exchange_strong(speaker, self)) {
    if (speaker == self) return;
    for (;;) ::pause();
  }
  if (TrackPort* port = lastWordsPort.load()) port->CutFromSignal();
}

}  // namespace track
