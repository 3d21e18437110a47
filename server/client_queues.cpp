// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/client_queues.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "system/system_error.h"

namespace server {

ClientQueues::ClientQueues(std::size_t limit)
    : limit_(limit), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wake_.valid())
    sys::ThrowFromErrno<sys::SystemError>("eventfd", "de préparer l'envoi aux clients", errno);
}

void ClientQueues::ToClient(ClientId client, std::string_view line) {
  const std::lock_guard lock(mutex_);
  const auto queue = queues_.find(client);
  if (queue == queues_.end()) return;
  Append(queue->second, line);
  Wake();
}

void ClientQueues::ToAll(std::string_view line) {
  const std::lock_guard lock(mutex_);
  for (auto& [client, queue] : queues_) Append(queue, line);
  if (!queues_.empty()) Wake();
}

void ClientQueues::Append(Queue& queue, std::string_view line) {
  if (queue.overflowed) return;
  if (queue.bytes + line.size() > limit_) {
    queue.lines.clear();
    queue.bytes = 0;
    queue.overflowed = true;
    return;
  }
  queue.lines.emplace_back(line);
  queue.bytes += line.size();
}

// The eventfd's counter only grows until the loop reads it: this write
// cannot block, and a failure would only mean the loop is already awake.
void ClientQueues::Wake() {
  const std::uint64_t one = 1;
  if (::write(wake_.get(), &one, sizeof one) < 0) return;
}

void ClientQueues::TakeWake() {
  std::uint64_t count = 0;
  if (::read(wake_.get(), &count, sizeof count) < 0) return;
}

void ClientQueues::Join(ClientId client) {
  const std::lock_guard lock(mutex_);
  queues_.try_emplace(client);
}

void ClientQueues::Leave(ClientId client) {
  const std::lock_guard lock(mutex_);
  queues_.erase(client);
}

bool ClientQueues::TakeLines(ClientId client, std::deque<std::string>& lines) {
  const std::lock_guard lock(mutex_);
  const auto found = queues_.find(client);
  if (found == queues_.end()) return true;
  Queue& queue = found->second;
  if (queue.overflowed) return false;
  for (std::string& line : queue.lines) lines.push_back(std::move(line));
  queue.lines.clear();
  queue.bytes = 0;
  return true;
}

bool ClientQueues::Overflowed(ClientId client) const {
  const std::lock_guard lock(mutex_);
  const auto found = queues_.find(client);
  return found != queues_.end() && found->second.overflowed;
}

std::size_t ClientQueues::queuedBytes() const {
  const std::lock_guard lock(mutex_);
  std::size_t bytes = 0;
  for (const auto& [client, queue] : queues_) bytes += queue.bytes;
  return bytes;
}

}  // namespace server
