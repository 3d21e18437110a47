#include "app/unplanned_exit.h"

#include <QGuiApplication>

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>

namespace app {
namespace {

int windowDisplayFd = -1;

// A server that has gone away has closed its end of the socket.
bool WindowDisplayLost() {
  if (windowDisplayFd < 0) return false;
  pollfd connection{windowDisplayFd, POLLRDHUP, 0};
  return ::poll(&connection, 1, 0) > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

void WatchWindowDisplay() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->display() != nullptr) windowDisplayFd = XConnectionNumber(x11->display());
}

void ExplainUnplannedExit() {
  if (WindowDisplayLost()) {
    std::fputs(
        "quendra : la connexion au serveur X est perdue (le serveur s'est arrêté ?) ; sans fenêtre "
        "ni clavier, le programme coupe la voie et s'arrête.\n",
        stderr);
  } else {
    std::fputs("quendra : le programme a été arrêté de l'intérieur (exit) pendant qu'il tournait ; la "
               "voie est coupée.\n",
               stderr);
  }
  std::fflush(stderr);
}

}  // namespace app
