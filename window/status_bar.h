// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace window {

// The bar along the bottom edge: "État", the date in the system's short
// form and the time in hours and minutes. It keeps the date and time current
// by itself, whenever the window's thread is free to.
class StatusBar final : public QWidget {
 public:
  static constexpr int kPanels = 3;
  static constexpr int kSmallestPanelWidth = 96;  // one inch
  static constexpr int kClockInterval = 1000;     // ms

  explicit StatusBar(QWidget* parent = nullptr);

  QLabel& panel(int index) { return *panels_[index]; }

 private:
  void ShowDateAndTime();

  QLabel* panels_[kPanels];
  QTimer clock_;
};

}  // namespace window
