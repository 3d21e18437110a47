// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/x11_keys.h"

#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace operation {
namespace {

constexpr unsigned kLeftXButton = 1;
constexpr unsigned kRightXButton = 3;

}  // namespace

// Raw events carry the button as the mouse numbers it; the pointer mapping
// (a left-handed mouse swaps 1 and 3) turns it into the button the desktop
// acts on, which is what the pointer state reports.
XKeyNames::XKeyNames(Display* display) {
  auto key = [display](KeySym symbol) { return XKey{false, XKeysymToKeycode(display, symbol)}; };
  keys_ = {XKey{true, kLeftXButton},
           XKey{true, kRightXButton},
           key(XK_o),
           key(XK_F1),
           key(XK_F2),
           key(XK_a),
           key(XK_r),
           key(XK_Escape)};
  mappedButtons_ =
      XGetPointerMapping(display, buttonMap_.data(), static_cast<int>(buttonMap_.size()));
}

unsigned XKeyNames::LogicalButton(unsigned physical) const {
  if (physical < 1 || physical > static_cast<unsigned>(mappedButtons_)) return physical;
  return buttonMap_[physical - 1];
}

int XKeyNames::IndexOfRawEvent(int type, unsigned detail) const {
  const bool isButton = type == XI_RawButtonPress || type == XI_RawButtonRelease;
  if (isButton) detail = LogicalButton(detail);
  for (std::size_t i = 0; i < kWatchedKeys; ++i) {
    const XKey& key = keys_[i];
    if (key.isButton == isButton && key.detail == detail && detail != 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::array<bool, kWatchedKeys> XKeyNames::ReadDown(Display* display) const {
  std::array<char, 32> keyBits{};
  XQueryKeymap(display, keyBits.data());
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned buttons = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                &windowY, &buttons);
  std::array<bool, kWatchedKeys> down{};
  for (std::size_t i = 0; i < kWatchedKeys; ++i) {
    const XKey& key = keys_[i];
    if (key.isButton) {
      down[i] = (buttons & (Button1Mask << (key.detail - 1))) != 0;
    } else {
      const auto bits = static_cast<unsigned char>(keyBits[key.detail / 8]);
      down[i] = key.detail != 0 && (bits >> (key.detail % 8) & 1u) != 0;
    }
  }
  return down;
}

}  // namespace operation
