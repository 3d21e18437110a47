// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

namespace window {

// A push button whose caption breaks into as many centred lines as its width
// needs, as the layout's long captions do ("Entrée en Mode Service
// Programmation de l'adresse loco" on a button 153 pixels wide). It is never
// a default button: Enter in a text box presses nothing.
class WrappedButton final : public QPushButton {
 public:
  explicit WrappedButton(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace window
