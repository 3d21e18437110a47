// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_key_state.h"

#include <stdexcept>
#include <string>

namespace testing_support {

void ScriptedKeyState::Hold(int virtualKeyCode) {
  Key& key = At(virtualKeyCode);
  key.down = true;
  key.pressedSinceQuery = true;
}

void ScriptedKeyState::Release(int virtualKeyCode) { At(virtualKeyCode).down = false; }

void ScriptedKeyState::Tap(int virtualKeyCode) { At(virtualKeyCode).pressedSinceQuery = true; }

bool ScriptedKeyState::Query(int virtualKeyCode) {
  queries_.push_back(virtualKeyCode);
  if (lost_) throw operation::KeyStateError("Le clavier et la souris ne peuvent plus être lus.");
  Key& key = At(virtualKeyCode);
  const bool pressed = key.down || key.pressedSinceQuery;
  key.pressedSinceQuery = false;
  return pressed;
}

ScriptedKeyState::Key& ScriptedKeyState::At(int virtualKeyCode) {
  if (virtualKeyCode < 0 || virtualKeyCode >= static_cast<int>(keys_.size())) {
    throw std::out_of_range("no virtual key " + std::to_string(virtualKeyCode));
  }
  return keys_[static_cast<std::size_t>(virtualKeyCode)];
}

}  // namespace testing_support
