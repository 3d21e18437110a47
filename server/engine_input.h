// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server/client_input.h"
#include "server/engine.h"

namespace server {

// The server hands the clients' bytes to the engine.
class EngineInput final : public ClientInput {
 public:
  explicit EngineInput(Engine& engine) : engine_(engine) {}
  void Take(ClientId client, std::string_view bytes) override { engine_.Take(client, bytes); }
  void Forget(ClientId client) override { engine_.Forget(client); }

 private:
  Engine& engine_;
};

}  // namespace server
