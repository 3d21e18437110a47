// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/x11_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "operation/key_state.h"

namespace operation {
namespace {

// The watched connections, and the handler that was there before ours for
// all the others. Xlib calls the handler with the connection unlocked, on
// the thread whose call met the break.
struct Registry {
  std::mutex mutex;
  std::vector<Display*> watched;
  XIOErrorHandler passOn = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Returning lets Xlib go on to the connection's own exit handler, which for
// a watched connection only marks it lost and returns too.
int ReportOrPassOn(Display* display) {
  Registry& registry = TheRegistry();
  XIOErrorHandler passOn = nullptr;
  {
    const std::lock_guard lock(registry.mutex);
    const auto& watched = registry.watched;
    if (std::find(watched.begin(), watched.end(), display) != watched.end()) return 0;
    passOn = registry.passOn;
  }
  return passOn(display);
}

void Watch(Display* display) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.watched.push_back(display);
  // Set again at every opening, in case something replaced it meanwhile;
  // Xlib never hands back a null handler (it gives its default instead).
  const XIOErrorHandler previous = XSetIOErrorHandler(ReportOrPassOn);
  if (previous != ReportOrPassOn) registry.passOn = previous;
}

void Forget(Display* display) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  // One entry only: a connection opened meanwhile may have the same address.
  auto& watched = registry.watched;
  const auto found = std::find(watched.begin(), watched.end(), display);
  if (found != watched.end()) watched.erase(found);
}

}  // namespace

WatchedConnection::WatchedConnection(const std::string& name)
    : display_(XOpenDisplay(name.c_str())) {
  if (!display_) {
    throw KeyStateError("Le mode exploitation ne peut pas joindre l'affichage X « " + name +
                        " » pour lire le clavier et la souris : le serveur est absent ou "
                        "refuse la connexion.");
  }
  XSetIOErrorExitHandler(display_, MarkLost, this);
  Watch(display_);
}

WatchedConnection::~WatchedConnection() { Close(); }

// Closing a broken connection meets the break again; it is still watched
// then, so that too only returns.
void WatchedConnection::Close() {
  if (!display_) return;
  XCloseDisplay(display_);
  Forget(display_);
  display_ = nullptr;
}

void WatchedConnection::MarkLost(Display*, void* connection) {
  static_cast<WatchedConnection*>(connection)->GiveUp();
}

}  // namespace operation
