// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station's server (server/): the TCP side of quendra-station. One
// thread polls the listening socket, the clients and the queues of their
// replies; it hands what the clients send to the engine, which drives the
// track on a thread of its own and answers through the queues. It knows
// nothing of the commands nor of the track: a client that stops reading, or
// one too many, costs the others nothing.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "server/client_input.h"
#include "server/client_queues.h"
#include "server/listen_address.h"
#include "server/listener.h"
#include "server/owned_fd.h"

namespace server {

// The clients served at once; one more is told so and closed.
inline constexpr int kMaxClients = 16;

// What the client past the last one reads before its connection closes: a
// diagnostic line of the protocol, which clients show or skip without
// taking it for the answer to a command, in French for whoever reads it.
inline constexpr std::string_view kTooManyClients =
    "<* quendra-station : déjà 16 clients connectés ; connexion refusée *>\n";

class Server {
 public:
  // Listens at `address`. Throws sys::SystemError, its message in French
  // naming the address, when it cannot.
  Server(const ListenAddress& address, ClientQueues& queues);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // "127.0.0.1:2560": the address and the port listened on, the port the
  // system chose when 0 was asked for.
  const std::string& where() const { return listener_.where; }
  std::uint16_t port() const { return listener_.port; }
  // Whether other machines can reach it: anything but the loopback.
  bool openToNetwork() const { return listener_.openToNetwork; }

  // Serves the clients until `stopFd` becomes readable, then closes them
  // all. Throws sys::SystemError when the poll itself fails.
  void Run(ClientInput& input, int stopFd);

  int clients() const { return static_cast<int>(clients_.size()); }

 private:
  struct Client {
    ClientId id = 0;
    OwnedFd socket;
    std::deque<std::string> unsent;  // whole lines, the first maybe begun
    std::size_t sentOfFirst = 0;
    bool dropped = false;
  };

  void AcceptAll();
  void Receive(Client& client, ClientInput& input);
  void Refill(Client& client);
  void Send(Client& client);
  void RemoveDropped(ClientInput& input);

  ClientQueues& queues_;
  Listener listener_;
  std::vector<Client> clients_;
  ClientId nextId_ = 1;
};

}  // namespace server
