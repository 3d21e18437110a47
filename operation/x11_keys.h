// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>

#include "operation/key_state.h"

namespace operation {

// The keys and buttons operation mode watches, as the X server names them.
inline constexpr std::size_t kWatchedKeys = 8;

// The place of a virtual key among the watched ones, in the order the loop
// asks for them; -1 for a key nobody watches.
constexpr int IndexOf(int virtualKey) {
  switch (virtualKey) {
    case kKeyLeftButton: return 0;
    case kKeyRightButton: return 1;
    case kKeyO: return 2;
    case kKeyF1: return 3;
    case kKeyF2: return 4;
    case kKeyA: return 5;
    case kKeyR: return 6;
    case kKeyEscape: return 7;
    default: return -1;
  }
}

// The X key codes of the watched keys on one server, and its pointer
// mapping, both read when made.
class XKeyNames {
 public:
  explicit XKeyNames(Display* display);

  // The watched key an XInput2 raw key or button event is about, or -1.
  int IndexOfRawEvent(int type, unsigned detail) const;
  // Which watched keys and buttons are down now, by the whole state of the
  // keyboard and the pointer.
  std::array<bool, kWatchedKeys> ReadDown(Display* display) const;

 private:
  // An X key code, or a logical button.
  struct XKey {
    bool isButton;
    unsigned detail;
  };

  unsigned LogicalButton(unsigned physical) const;

  std::array<XKey, kWatchedKeys> keys_;
  std::array<unsigned char, 256> buttonMap_{};
  int mappedButtons_ = 0;
};

}  // namespace operation
