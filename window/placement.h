// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSettings>
#include <QString>

namespace window {

// Where the window stands on the screen between runs: its outer rectangle,
// frame included, kept in the user's settings (QSettings "Quendra",
// "Quendra", group Settings) as text in 1/1440 inch.
struct Placement {
  QRect outer;  // pixels
  // Set when a stored value is not a number and its default was used
  // instead: says which, for the user.
  QString problem;
};

inline constexpr int kDefaultLeft = 1000;
inline constexpr int kDefaultTop = 1000;
inline constexpr int kDefaultWidth = 6500;
inline constexpr int kDefaultHeight = 6500;

Placement ReadPlacement(QSettings& settings);
void WritePlacement(QSettings& settings, const QRect& outer);

}  // namespace window
