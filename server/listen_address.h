// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Where the station listens: a host (an address or a name of this machine)
// and a TCP port. By default the loopback alone, so that only programs of
// this machine can drive the track; 2560 is the port JMRI and the throttles
// expect of this protocol.
struct ListenAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 2560;

  bool operator==(const ListenAddress&) const = default;
};

inline constexpr std::uint16_t kDefaultPort = 2560;

// "HOST:PORT", an IPv6 address between brackets ("[::1]:2560"); port 0
// lets the system choose one. Throws sys::InputError, its message in
// French, for anything else.
ListenAddress ParseListenAddress(std::string_view text);

}  // namespace server
