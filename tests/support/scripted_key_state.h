// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <vector>

#include "operation/key_state.h"

namespace testing_support {

// A key state played from a script, for the tests of the driving loop and
// of the window: keys held and released, and taps between two queries, set
// by the test at the moment it chooses (after a given packet, from the
// signal recorder's hook). It answers by the same rule as the real one: down
// now, or pressed since the previous query of that key.
class ScriptedKeyState final : public operation::KeyState {
 public:
  // Down from now on, until Release.
  void Hold(int virtualKeyCode);
  // Up from now on; a press not yet queried is still answered once.
  void Release(int virtualKeyCode);
  // Pressed and released before the next query of that key.
  void Tap(int virtualKeyCode);
  // The keyboard and the mouse cannot be read any more: every query from
  // now on throws KeyStateError, as the real one does when the X server goes.
  void LoseConnection() { lost_ = true; }

  bool Query(int virtualKeyCode) override;

  // Every key queried, in order.
  const std::vector<int>& queries() const { return queries_; }

 private:
  struct Key {
    bool down = false;
    bool pressedSinceQuery = false;
  };
  Key& At(int virtualKeyCode);

  std::array<Key, 256> keys_{};
  std::vector<int> queries_;
  bool lost_ = false;
};

}  // namespace testing_support
