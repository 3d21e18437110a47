// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace window {

// How the window shows a message and waits until the user has read it.
// Tests put a recorder in its place, so that nothing ever blocks on a box.
using MessageBoxShower = std::function<void(QWidget& parent, const QString& message)>;

// The program's message box: modal over the window, titled "Quendra", the
// message, one OK button and no icon.
void ShowModalMessage(QWidget& parent, const QString& message);

}  // namespace window
