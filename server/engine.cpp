// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/engine.h"

#include "server/protocol/replies.h"
#include "track/ending/last_words.h"

namespace server {

Engine::Engine(const EngineTrack& track, Outbox& outbox)
    : outbox_(outbox), side_(track, outbox), thread_([this] { Run(); }) {}

Engine::~Engine() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

// The refusals of commands beyond those that may wait go out once the lock
// is let go, so that an outbox may call back into the engine (Forget a
// client it drops) from its ToClient.
void Engine::Take(ClientId client, std::string_view bytes) {
  std::size_t refused = 0;
  {
    const std::lock_guard lock(mutex_);
    read_.clear();
    readers_[client].Take(bytes, read_);
    for (auto& reading : read_) {
      if (waiting_.size() >= kMostWaiting) {
        ++refused;
        continue;
      }
      waiting_.push_back({client, std::move(reading)});
    }
  }
  wake_.notify_one();
  for (std::size_t i = 0; i < refused; ++i) outbox_.ToClient(client, protocol::kRefused);
}

void Engine::Forget(ClientId client) {
  const std::lock_guard lock(mutex_);
  readers_.erase(client);
}

bool Engine::TakeWaiting(std::vector<Waiting>& taken) {
  std::unique_lock lock(mutex_);
  if (!side_.powered()) wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
  if (stopping_) return false;
  taken.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
  waiting_.clear();
  return true;
}

// The commands run between two packets, in the zero-bits before the next
// one, which a signal stretches to take the work. This thread drives the
// track: a trap or a crash on another one holds it still before the cut,
// so that no packet of its follows the cut.
void Engine::Run() {
  const track::DrivingFromThisThread driving;
  std::vector<Waiting> taken;
  for (;;) {
    try {
      if (!TakeWaiting(taken)) break;
      for (const Waiting& command : taken) side_.Carry(command.client, command.reading);
      taken.clear();
      if (side_.powered()) side_.SendNext();
    } catch (const std::exception& error) {
      taken.clear();
      side_.Fail(error);
    }
  }
  try {
    side_.Cut();
  } catch (const std::exception& error) {
    side_.Fail(error);
  }
}

}  // namespace server
