// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "system/system_error.h"

namespace server {
namespace {

// Enough for the clients of a layout arriving together.
constexpr int kBacklog = 16;
constexpr std::uint32_t kLoopbackNetworkMask = 0xff000000;  // 127.0.0.0/8
constexpr std::uint32_t kLoopbackNetwork = 0x7f000000;

constexpr std::size_t kV4MappedOffset = 12;  // ::ffff:a.b.c.d

bool IsLoopbackV4(std::uint32_t address) {
  return (address & kLoopbackNetworkMask) == kLoopbackNetwork;
}

struct AddressInfoFree {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

std::string Named(const ListenAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::unique_ptr<addrinfo, AddressInfoFree> Resolve(const ListenAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  const int status = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    throw sys::SystemError(address.host, 0,
                           "Impossible d'écouter sur " + Named(address) + " : hôte « " +
                               address.host + " » introuvable (" + ::gai_strerror(status) + ").");
  }
  return std::unique_ptr<addrinfo, AddressInfoFree>(found);
}

std::string Text(const sockaddr_storage& bound, std::uint16_t port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (bound.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(bound).sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port);
  }
  ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(bound).sin6_addr, text, sizeof text);
  return "[" + std::string(text) + "]:" + std::to_string(port);
}

std::uint16_t PortOf(const sockaddr_storage& bound) {
  return ntohs(bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(bound).sin_port
                                          : reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
}

[[noreturn]] void Fail(const ListenAddress& address, int error) {
  sys::ThrowFromErrno<sys::SystemError>(Named(address), "d'écouter sur " + Named(address), error);
}

}  // namespace

bool OpenToNetwork(const sockaddr_storage& bound) {
  if (bound.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(bound);
    return !IsLoopbackV4(ntohl(v4.sin_addr.s_addr));
  }
  const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(bound).sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::uint32_t mapped = 0;
    std::memcpy(&mapped, &v6.s6_addr[kV4MappedOffset], sizeof mapped);
    return !IsLoopbackV4(ntohl(mapped));
  }
  return !IN6_IS_ADDR_LOOPBACK(&v6);
}

Listener OpenListener(const ListenAddress& address) {
  const auto found = Resolve(address);
  const addrinfo& first = *found;
  Listener listener;
  listener.socket = OwnedFd(::socket(
      first.ai_family, first.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, first.ai_protocol));
  const int fd = listener.socket.get();
  if (fd < 0) Fail(address, errno);
  // A station started again right after it stopped finds its port free.
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) Fail(address, errno);
  if (::bind(fd, first.ai_addr, first.ai_addrlen) < 0) Fail(address, errno);
  if (::listen(fd, kBacklog) < 0) Fail(address, errno);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) < 0) Fail(address, errno);
  listener.port = PortOf(bound);
  listener.where = Text(bound, listener.port);
  listener.openToNetwork = OpenToNetwork(bound);
  return listener;
}

}  // namespace server
