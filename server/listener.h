// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "server/listen_address.h"
#include "server/owned_fd.h"

namespace server {

// A listening TCP socket, non-blocking, and what it is bound to.
struct Listener {
  OwnedFd socket;
  std::string where;  // "127.0.0.1:2560", "[::1]:2560"
  std::uint16_t port = 0;
  bool openToNetwork = false;  // bound to anything but the loopback
};

// Whether an address bound to reaches beyond this machine: anything but
// 127.0.0.0/8 and ::1 (0.0.0.0 and :: are every address of the machine).
bool OpenToNetwork(const sockaddr_storage& bound);

// Throws sys::SystemError, its message in French naming the address, when
// the host is unknown or the address cannot be listened on.
Listener OpenListener(const ListenAddress& address);

}  // namespace server
