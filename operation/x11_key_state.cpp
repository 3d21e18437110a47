// The key state on X11. A connection of its own (the window's connection
// belongs to Qt and cannot be drained here) selects the raw XInput2 key and
// button events of every device on the root window: raw events reach every
// client that asks for them, whichever window has the focus and even during
// a grab, from XInput 2.1 on. The whole state is read once when the run
// starts; from then on the events keep it current and latch every press
// until its key is queried.
//
// A query must not wait on the server: the loop polls eight keys between two
// packets while the track line is held high. So a query never makes a
// request; it only reads the events already sent to the connection. It
// looks at the socket once per round, not once per key: a round begins when
// a key is asked for again, and within it the answers are as fresh as its
// first query. The loop asks for its keys together after every packet,
// always beginning with the left button, so each pass costs one system call
// when nothing is waiting, and no press is ever lost, only seen a few
// microseconds later.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <sys/ioctl.h>

#include <array>
#include <cstdlib>

#include "operation/x11_key_state.h"

namespace operation {
namespace {

constexpr int kLeftXButton = 1;
constexpr int kRightXButton = 3;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// One key or button the loop polls, and what the events said of it.
struct WatchedKey {
  int virtualKey;
  bool isButton;
  unsigned detail;  // the X key code, or the logical X button number
  bool down = false;
  bool pressedSinceQuery = false;
};

class X11KeyState final : public KeyState {
 public:
  X11KeyState(DisplayHandle display, int inputOpcode);

  bool Query(int virtualKeyCode) override;

 private:
  void SelectRawEvents();
  void ReadPointerMapping();
  void ReadWholeState();
  bool EventsWaiting() const;
  void DrainEvents();
  void Apply(int type, unsigned detail);
  unsigned LogicalButton(unsigned physical) const;
  WatchedKey* Find(bool isButton, unsigned detail);

  DisplayHandle display_;
  int inputOpcode_;
  std::array<WatchedKey, 8> keys_;
  std::array<unsigned char, 256> buttonMap_{};
  int mappedButtons_ = 0;
  unsigned queriedSinceDrain_ = 0;  // one bit per watched key
};

X11KeyState::X11KeyState(DisplayHandle display, int inputOpcode)
    : display_(std::move(display)), inputOpcode_(inputOpcode) {
  Display* d = display_.get();
  auto key = [d](int virtualKey, KeySym symbol) {
    return WatchedKey{virtualKey, false, XKeysymToKeycode(d, symbol)};
  };
  keys_ = {WatchedKey{kKeyLeftButton, true, kLeftXButton},
           WatchedKey{kKeyRightButton, true, kRightXButton},
           key(kKeyO, XK_o), key(kKeyF1, XK_F1), key(kKeyF2, XK_F2),
           key(kKeyA, XK_a), key(kKeyR, XK_r), key(kKeyEscape, XK_Escape)};
  // Events are selected before the state is read, so that nothing that
  // happens in between is lost; one seen twice does no harm.
  SelectRawEvents();
  ReadPointerMapping();
  ReadWholeState();
  DrainEvents();
}

bool X11KeyState::Query(int virtualKeyCode) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    WatchedKey& key = keys_[i];
    if (key.virtualKey != virtualKeyCode) continue;
    const unsigned bit = 1u << i;
    if (queriedSinceDrain_ & bit) {
      if (EventsWaiting()) DrainEvents();
      queriedSinceDrain_ = 0;
    }
    queriedSinceDrain_ |= bit;
    const bool pressed = key.down || key.pressedSinceQuery;
    key.pressedSinceQuery = false;
    return pressed;
  }
  return false;
}

void X11KeyState::SelectRawEvents() {
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
  XISetMask(mask.data(), XI_RawKeyPress);
  XISetMask(mask.data(), XI_RawKeyRelease);
  XISetMask(mask.data(), XI_RawButtonPress);
  XISetMask(mask.data(), XI_RawButtonRelease);
  XIEventMask selection{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
  XISelectEvents(display_.get(), DefaultRootWindow(display_.get()), &selection, 1);
}

// Raw events carry the button as the mouse numbers it; the pointer mapping
// (a left-handed mouse swaps 1 and 3) turns it into the button the desktop
// acts on, which is what the pointer state reports.
void X11KeyState::ReadPointerMapping() {
  mappedButtons_ =
      XGetPointerMapping(display_.get(), buttonMap_.data(), static_cast<int>(buttonMap_.size()));
}

unsigned X11KeyState::LogicalButton(unsigned physical) const {
  if (physical < 1 || physical > static_cast<unsigned>(mappedButtons_)) return physical;
  return buttonMap_[physical - 1];
}

void X11KeyState::ReadWholeState() {
  Display* d = display_.get();
  std::array<char, 32> keyBits{};
  XQueryKeymap(d, keyBits.data());
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned buttons = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &windowX, &windowY,
                &buttons);
  for (WatchedKey& key : keys_) {
    if (key.isButton) {
      key.down = (buttons & (Button1Mask << (key.detail - 1))) != 0;
    } else {
      const auto bits = static_cast<unsigned char>(keyBits[key.detail / 8]);
      key.down = key.detail != 0 && (bits >> (key.detail % 8) & 1u) != 0;
    }
  }
}

// True when the server has sent something since the last drain. After a
// drain both Xlib's queue and the socket are empty, so the bytes waiting on
// the socket tell; if that cannot be asked, drain anyway.
bool X11KeyState::EventsWaiting() const {
  if (XEventsQueued(display_.get(), QueuedAlready) > 0) return true;
  int bytes = 0;
  return ioctl(ConnectionNumber(display_.get()), FIONREAD, &bytes) != 0 || bytes > 0;
}

void X11KeyState::DrainEvents() {
  Display* d = display_.get();
  while (XPending(d) > 0) {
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
  const bool isButton = type == XI_RawButtonPress || type == XI_RawButtonRelease;
  const bool press = type == XI_RawKeyPress || type == XI_RawButtonPress;
  WatchedKey* key = Find(isButton, isButton ? LogicalButton(detail) : detail);
  if (!key) return;
  key->down = press;
  if (press) key->pressedSinceQuery = true;
}

WatchedKey* X11KeyState::Find(bool isButton, unsigned detail) {
  for (WatchedKey& key : keys_) {
    if (key.isButton == isButton && key.detail == detail && detail != 0) return &key;
  }
  return nullptr;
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

  DisplayHandle display(XOpenDisplay(name.c_str()));
  if (!display) {
    throw KeyStateError("Le mode exploitation ne peut pas joindre l'affichage X « " + name +
                        " » pour lire le clavier et la souris : le serveur est absent ou "
                        "refuse la connexion.");
  }
  int opcode = 0, firstEvent = 0, firstError = 0;
  int major = 2, minor = 1;
  if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &firstEvent, &firstError) ||
      XIQueryVersion(display.get(), &major, &minor) != Success || major < 2 ||
      (major == 2 && minor < 1)) {
    throw KeyStateError("L'affichage X « " + name +
                        " » n'offre pas XInput 2.1, dont le mode exploitation a besoin pour "
                        "lire le clavier et la souris.");
  }
  return std::make_unique<X11KeyState>(std::move(display), opcode);
}

}  // namespace operation
