// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "server/outbox.h"

namespace server {

// What the server hands on of its clients: the bytes each one sends, as they
// come (part of a command, several at once), and its leaving. The station's
// engine takes them; the server knows nothing of the commands.
class ClientInput {
 public:
  // Never blocks long: the server serves every client from one thread.
  virtual void Take(ClientId client, std::string_view bytes) = 0;
  virtual void Forget(ClientId client) = 0;

 protected:
  ~ClientInput() = default;
};

}  // namespace server
