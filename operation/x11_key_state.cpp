// SPDX-License-Identifier: GPL-3.0-or-later
// The key state on X11. A connection of its own (the window's connection
// belongs to Qt and cannot be drained here) selects the raw XInput2 key and
// button events of every device on the root window: raw events reach every
// client that asks for them, whichever window has the focus and even during
// a grab, from XInput 2.1 on. The whole state is read once when the run
// starts; from then on the events keep it current and latch every press
// until its key is queried.
//
// The loop polls its keys between two packets while the track line is held
// high, after some 16 ms of busy waiting. Anything a query then touches in
// Xlib, the C library or the kernel has gone cold meanwhile: a query that
// only looked at the socket cost 2 to 13 µs there (0.7 µs when warm), and
// one that found events waiting and read them 22 µs.
// So a thread of its own reads the connection: it sleeps in poll(2) until
// the server sends something, and keeps each key's state in an atomic byte.
// A query is a load of one cache line: no system call, no lock, no Xlib.

#include "operation/x11_key_state.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "operation/x11_connection.h"
#include "operation/x11_keys.h"
#include "system/background_thread.h"

namespace operation {
namespace {

// The bits of a key's state byte.
constexpr std::uint8_t kDown = 1;
constexpr std::uint8_t kPressedSinceQuery = 2;

// A descriptor that wakes the reader when written.
class Wakeup {
 public:
  Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC)) {
    if (fd_ < 0) {
      sys::ThrowFromErrno<KeyStateError>(
          "eventfd", "de préparer la lecture du clavier et de la souris", errno);
    }
  }
  ~Wakeup() { ::close(fd_); }
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  int fd() const { return fd_; }
  void Ring() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

// The first cache line holds all a query reads: the states the reader
// writes and the connection's loss. The reader's own data comes after it.
class alignas(64) X11KeyState final : public KeyState {
 public:
  explicit X11KeyState(const std::string& name);
  ~X11KeyState() override;

  bool Query(int virtualKeyCode) override;

 private:
  void RequireXInput();
  void SelectRawEvents();
  void ReadWholeState();
  void ReadEvents();
  void FollowEvents();
  void DrainEvents();
  void Apply(int type, unsigned detail);
  [[noreturn]] void ThrowLost() const;

  std::array<std::atomic<std::uint8_t>, kWatchedKeys> states_{};
  WatchedConnection connection_;
  alignas(64) std::string name_;
  int inputOpcode_ = 0;
  std::optional<XKeyNames> names_;
  Wakeup stop_;
  std::optional<sys::BackgroundThread> reader_;
};

X11KeyState::X11KeyState(const std::string& name) : connection_(name), name_(name) {
  RequireXInput();
  // Events are selected before the state is read, so that nothing that
  // happens in between is lost; one seen twice does no harm.
  SelectRawEvents();
  names_.emplace(connection_.display());
  ReadWholeState();
  if (connection_.lost()) ThrowLost();
  try {
    reader_.emplace([this] { ReadEvents(); });
  } catch (const sys::SystemError& error) {
    throw KeyStateError(
        "Le mode exploitation ne peut pas lancer la lecture du clavier et de la "
        "souris. " +
        std::string(error.what()));
  }
}

X11KeyState::~X11KeyState() {
  stop_.Ring();
  reader_.reset();
}

bool X11KeyState::Query(int virtualKeyCode) {
  const int index = IndexOf(virtualKeyCode);
  if (index < 0) return false;
  if (connection_.lost()) ThrowLost();
  std::atomic<std::uint8_t>& state = states_[static_cast<std::size_t>(index)];
  std::uint8_t seen = state.load(std::memory_order_acquire);
  if (seen & kPressedSinceQuery) seen = state.fetch_and(kDown, std::memory_order_acq_rel);
  return seen != 0;
}

void X11KeyState::ThrowLost() const {
  throw KeyStateError("La connexion à l'affichage X « " + name_ +
                      " » est perdue : le clavier et la souris ne peuvent plus être lus, la "
                      "conduite s'arrête et le circuit est coupé.");
}

void X11KeyState::RequireXInput() {
  Display* d = connection_.display();
  int firstEvent = 0, firstError = 0;
  int major = 2, minor = 1;
  if (!XQueryExtension(d, "XInputExtension", &inputOpcode_, &firstEvent, &firstError) ||
      XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
    if (connection_.lost()) ThrowLost();
    throw KeyStateError("L'affichage X « " + name_ +
                        " » n'offre pas XInput 2.1, dont le mode exploitation a besoin pour "
                        "lire le clavier et la souris.");
  }
}

void X11KeyState::SelectRawEvents() {
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
  XISetMask(mask.data(), XI_RawKeyPress);
  XISetMask(mask.data(), XI_RawKeyRelease);
  XISetMask(mask.data(), XI_RawButtonPress);
  XISetMask(mask.data(), XI_RawButtonRelease);
  XIEventMask selection{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
  Display* d = connection_.display();
  XISelectEvents(d, DefaultRootWindow(d), &selection, 1);
}

void X11KeyState::ReadWholeState() {
  const auto down = names_->ReadDown(connection_.display());
  for (std::size_t i = 0; i < kWatchedKeys; ++i) {
    states_[i].store(down[i] ? kDown : 0, std::memory_order_release);
  }
}

// The reader's life: events as they come, until the key state closes or the
// connection breaks. A hang-up that Xlib did not take for a break (it found
// nothing to read), or a wait that fails, ends the reading all the same, and
// the queries must then say so rather than answer from a state gone stale.
// The reader is the last to use the connection, and the one thread that may
// close it after a break it met.
void X11KeyState::ReadEvents() {
  FollowEvents();
  connection_.Close();
}

void X11KeyState::FollowEvents() {
  std::array<pollfd, 2> waits{
      {{ConnectionNumber(connection_.display()), POLLIN, 0}, {stop_.fd(), POLLIN, 0}}};
  for (;;) {
    DrainEvents();
    if (connection_.lost()) return;
    if (::poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      connection_.GiveUp();
      return;
    }
    if (waits[1].revents != 0) return;
    if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      DrainEvents();
      connection_.GiveUp();
      return;
    }
  }
}

void X11KeyState::DrainEvents() {
  Display* d = connection_.display();
  while (!connection_.lost() && XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != inputOpcode_) continue;
    if (!XGetEventData(d, &cookie)) continue;
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    Apply(raw->evtype, static_cast<unsigned>(raw->detail));
    XFreeEventData(d, &cookie);
  }
}

void X11KeyState::Apply(int type, unsigned detail) {
  const int index = names_->IndexOfRawEvent(type, detail);
  if (index < 0) return;
  std::atomic<std::uint8_t>& state = states_[static_cast<std::size_t>(index)];
  if (type == XI_RawKeyPress || type == XI_RawButtonPress) {
    state.fetch_or(kDown | kPressedSinceQuery, std::memory_order_acq_rel);
  } else {
    state.fetch_and(kPressedSinceQuery, std::memory_order_acq_rel);
  }
}

std::string NoDisplayMessage() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) {
    return "Le mode exploitation lit le clavier et la souris par le serveur X, mais cette "
           "session Wayland n'en offre pas (la variable DISPLAY est vide). Ouvrez une "
           "session X11 pour conduire la locomotive.";
  }
  return "Le mode exploitation lit le clavier et la souris par le serveur X, mais aucun "
         "affichage X n'est indiqué (la variable DISPLAY est vide).";
}

}  // namespace

std::unique_ptr<KeyState> OpenKeyState(const std::string& displayName) {
  std::string name = displayName;
  if (name.empty()) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    if (fromEnvironment) name = fromEnvironment;
  }
  if (name.empty()) throw KeyStateError(NoDisplayMessage());
  return std::make_unique<X11KeyState>(name);
}

}  // namespace operation
