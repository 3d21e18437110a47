// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace server {

// A client of the station, as long as it stays connected; a number is
// never given twice in a run, so a late reply to one that left goes
// nowhere.
using ClientId = int;

// Where the engine's lines go; each line is one whole reply "<...>\n", sent
// in one write. Called from the engine's thread: an implementation is
// thread-safe and never blocks (a client that does not read has a bounded
// queue and is dropped past it).
class Outbox {
 public:
  virtual void ToClient(ClientId client, std::string_view line) = 0;
  virtual void ToAll(std::string_view line) = 0;

 protected:
  ~Outbox() = default;
};

}  // namespace server
