// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "system/system_error.h"

namespace server {
namespace {

// One read of a client at a time, so that one that sends a flood waits its
// turn behind the others.
constexpr std::size_t kReadSize = 4096;
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
// The kernel's share of a client's unsent lines, kept as bounded as the
// queue's: a client that stops reading holds little memory before it is
// dropped.
constexpr int kSocketSendBuffer = 32 * 1024;

// The line goes in one write to a socket just opened, whose buffer is
// empty; one that fails finds the client gone already, and the connection
// closes either way.
void TellTooMany(int socket) {
  if (::send(socket, kTooManyClients.data(), kTooManyClients.size(), kSendFlags) < 0) return;
}

// Where each descriptor stands in the poll, the clients after the rest.
constexpr std::size_t kStopSlot = 0;
constexpr std::size_t kWakeSlot = 1;
constexpr std::size_t kListenerSlot = 2;
constexpr std::size_t kFirstClientSlot = 3;

bool Readable(const pollfd& polled) { return (polled.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

}  // namespace

Server::Server(const ListenAddress& address, ClientQueues& queues)
    : queues_(queues), listener_(OpenListener(address)) {}

void Server::Run(ClientInput& input, int stopFd) {
  std::vector<pollfd> polled;
  for (;;) {
    polled.clear();
    polled.push_back({stopFd, POLLIN, 0});
    polled.push_back({queues_.wakeFd(), POLLIN, 0});
    polled.push_back({listener_.socket.get(), POLLIN, 0});
    for (const Client& client : clients_) {
      const short events = client.unsent.empty() ? POLLIN : POLLIN | POLLOUT;
      polled.push_back({client.socket.get(), events, 0});
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      sys::ThrowFromErrno<sys::SystemError>(where(), "de servir les clients", errno);
    }
    if (Readable(polled[kStopSlot])) break;
    if (Readable(polled[kWakeSlot])) queues_.TakeWake();
    // The clients polled are the first ones of the list: those accepted
    // below come after them.
    for (std::size_t i = 0; kFirstClientSlot + i < polled.size(); ++i) {
      if (Readable(polled[kFirstClientSlot + i])) Receive(clients_[i], input);
    }
    for (Client& client : clients_) {
      Refill(client);
      Send(client);
    }
    RemoveDropped(input);
    if (Readable(polled[kListenerSlot])) AcceptAll();
  }
  for (Client& client : clients_) client.dropped = true;
  RemoveDropped(input);
}

void Server::AcceptAll() {
  for (;;) {
    OwnedFd socket(
        ::accept4(listener_.socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!socket.valid()) return;  // none left, or one that left before it was taken
    if (clients() >= kMaxClients) {
      TellTooMany(socket.get());
      continue;
    }
    // Should it fail, the socket keeps the system's own size, which only
    // holds more before the drop.
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    const ClientId id = nextId_++;
    queues_.Join(id);
    Client& client = clients_.emplace_back();
    client.id = id;
    client.socket = std::move(socket);
  }
}

void Server::Receive(Client& client, ClientInput& input) {
  if (client.dropped) return;
  char bytes[kReadSize];
  const ssize_t got = ::recv(client.socket.get(), bytes, sizeof bytes, MSG_DONTWAIT);
  if (got > 0) return input.Take(client.id, std::string_view(bytes, static_cast<std::size_t>(got)));
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) client.dropped = true;
}

// A client's lines leave the queue only once all it was given is sent, so
// what waits for it stays within twice the queue's limit; one whose queue
// overflowed meanwhile is dropped.
void Server::Refill(Client& client) {
  if (client.dropped) return;
  const bool overflowed = client.unsent.empty() ? !queues_.TakeLines(client.id, client.unsent)
                                                : queues_.Overflowed(client.id);
  if (overflowed) client.dropped = true;
}

// Each line in one write, as simple clients take one reply a read.
void Server::Send(Client& client) {
  while (!client.dropped && !client.unsent.empty()) {
    const std::string& line = client.unsent.front();
    const ssize_t sent = ::send(client.socket.get(), line.data() + client.sentOfFirst,
                                line.size() - client.sentOfFirst, kSendFlags);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EINTR) client.dropped = true;
      return;
    }
    client.sentOfFirst += static_cast<std::size_t>(sent);
    if (client.sentOfFirst < line.size()) return;
    client.unsent.pop_front();
    client.sentOfFirst = 0;
  }
}

void Server::RemoveDropped(ClientInput& input) {
  for (const Client& client : clients_) {
    if (!client.dropped) continue;
    queues_.Leave(client.id);
    input.Forget(client.id);
  }
  std::erase_if(clients_, [](const Client& client) { return client.dropped; });
}

}  // namespace server
