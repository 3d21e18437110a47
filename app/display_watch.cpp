// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_watch.h"

#include <QGuiApplication>

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "system/held_traps.h"
#include "system/system_error.h"

namespace app {
namespace {

std::atomic<int> windowDisplayFd{-1};
std::atomic<bool> displayLossSaid{false};

constexpr short kBroken = POLLRDHUP | POLLHUP | POLLERR;

// Nothing is left to tell when standard error cannot be written.
template <std::size_t N>
void WriteError(const char (&text)[N]) noexcept {
  if (::write(STDERR_FILENO, text, N - 1) < 0) return;
}

int QtDisplayFd() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return -1;
  return XConnectionNumber(x11->display());
}

}  // namespace

WindowDisplayWatch::WindowDisplayWatch() : windowThread_(pthread_self()) {
  const int fd = QtDisplayFd();
  if (fd < 0) return;
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    sys::ThrowFromErrno<sys::SystemError>("pipe2", "de surveiller la connexion au serveur X",
                                          errno);
  }
  windowDisplayFd.store(fd);
  watcher_ = std::thread(Watch, fd, wake_[0], windowThread_);
}

WindowDisplayWatch::~WindowDisplayWatch() {
  windowDisplayFd.store(-1);
  if (!watcher_.joinable()) return;
  const char stop = 0;
  if (::write(wake_[1], &stop, 1) != 1) {
    // The watch cannot be told: it goes on alone until the program ends.
    watcher_.detach();
    return;
  }
  watcher_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// Asks only for the hang-up, never for input: the data on the connection is
// Qt's to read.
void WindowDisplayWatch::Watch(int displayFd, int wakeFd, pthread_t windowThread) {
  // The stop signals are for the window's thread.
  const sigset_t stop = sys::StopTrapSet();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  pollfd watched[2] = {{displayFd, POLLRDHUP, 0}, {wakeFd, POLLIN, 0}};
  while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
  }
  if (watched[1].revents != 0 || (watched[0].revents & kBroken) == 0) return;
  SayWindowDisplayLost();
  pthread_kill(windowThread, SIGHUP);
}

bool WindowDisplayLost() {
  const int fd = windowDisplayFd.load();
  if (fd < 0) return false;
  pollfd connection{fd, POLLRDHUP, 0};
  return ::poll(&connection, 1, 0) > 0 && (connection.revents & kBroken) != 0;
}

void SayWindowDisplayLost() noexcept {
  if (displayLossSaid.exchange(true)) return;
  WriteError(
      "quendra : la connexion au serveur X est perdue (le serveur s'est arrêté ?). Sans fenêtre, "
      "sans souris ni clavier, personne ne pourrait plus arrêter le train : le circuit est coupé "
      "et le programme s'arrête.\n");
}

// Written without stdio, whose locks another thread may hold for good. A
// lost display ends the program here, with the status of the watch, so
// that the end does not depend on which of Qt, Xlib and the watch noticed
// first; what exit() had left to do is cleaning up.
void ExplainUnplannedExit() {
  if (WindowDisplayLost()) {
    SayWindowDisplayLost();
    ::_exit(kExitDisplayLost);
  }
  WriteError(
      "quendra : le programme a été arrêté de l'intérieur (exit) pendant qu'il tournait ; le "
      "circuit est coupé.\n");
}

}  // namespace app
