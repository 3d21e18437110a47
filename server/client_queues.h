// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "server/outbox.h"
#include "server/owned_fd.h"

namespace server {

// The lines on their way to each client, filled by the engine from its own
// thread and emptied by the server's loop, which an eventfd wakes. A
// client's queue holds at most `limit` bytes: a line that would go past it
// empties the queue for good and marks the client to be dropped, so a
// client that stops reading costs a bounded memory and never makes the
// engine wait. Lines for a client that is not (or no longer) joined go
// nowhere.
class ClientQueues final : public Outbox {
 public:
  // Throws sys::SystemError when the eventfd cannot be made.
  explicit ClientQueues(std::size_t limit = kDefaultLimit);

  void ToClient(ClientId client, std::string_view line) override;
  void ToAll(std::string_view line) override;

  // Readable while lines wait or a client is to be dropped.
  int wakeFd() const { return wake_.get(); }
  // Clears the wake-up before the loop looks at the queues.
  void TakeWake();

  void Join(ClientId client);
  void Leave(ClientId client);

  // Moves the lines queued for `client`, in order, to the end of `lines`.
  // False when the client went past its limit and must be dropped.
  bool TakeLines(ClientId client, std::deque<std::string>& lines);

  // Whether `client` went past its limit and must be dropped.
  bool Overflowed(ClientId client) const;

  // Bytes queued for the joined clients, all together.
  std::size_t queuedBytes() const;

  // Some hundreds of replies: far more than any client's burst.
  static constexpr std::size_t kDefaultLimit = 64 * 1024;

 private:
  struct Queue {
    std::deque<std::string> lines;
    std::size_t bytes = 0;
    bool overflowed = false;
  };

  // Under mutex_.
  void Append(Queue& queue, std::string_view line);
  void Wake();

  std::size_t limit_;
  OwnedFd wake_;
  mutable std::mutex mutex_;
  std::map<ClientId, Queue> queues_;
};

}  // namespace server
