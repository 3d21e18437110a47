// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/listen_address.h"

#include <limits>

#include "system/command_words.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace server {
namespace {

[[noreturn]] void RefuseAddress(std::string_view text, std::string_view why) {
  sys::Refuse("--listen « " + std::string(text) + " » : " + std::string(why) +
              " (par exemple --listen 127.0.0.1:2560).");
}

}  // namespace

ListenAddress ParseListenAddress(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) RefuseAddress(text, "il faut HÔTE:PORT");
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string_view::npos)
    RefuseAddress(text, "une adresse IPv6 s'écrit entre crochets");
  if (host.empty()) RefuseAddress(text, "l'hôte manque");
  const auto port = sys::WholeNumber(text.substr(colon + 1));
  if (!port || *port > std::numeric_limits<std::uint16_t>::max())
    RefuseAddress(text, "le port est un nombre de 0 à 65535");
  return {std::string(host), static_cast<std::uint16_t>(*port)};
}

}  // namespace server
