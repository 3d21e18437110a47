// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace server {

using ClientId = int;

// Where the engine's lines go; each line is one whole reply "<...>\n",
// sent in one write. Called from the engine's thread (and, for a command
// refused because too many wait, from the thread that calls Take), never
// with the engine's lock held, so it may call Engine::Forget: the
// implementation must be thread-safe and must never block (a client that
// does not read has a bounded queue and is dropped past it).
class Outbox {
 public:
  virtual void ToClient(ClientId client, std::string_view line) = 0;
  virtual void ToAll(std::string_view line) = 0;

 protected:
  ~Outbox() = default;
};

}  // namespace server
