// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "window/control_table.h"

namespace window {

// One control of the layout, made from its row: a label (opaque, in the
// platform's colours unless the row says otherwise, its caption wrapping
// within its width), a button, a text box or the level meter, with its
// name, caption, font, place and size. Hidden when the row says so.
QWidget* MakeControl(const ControlRow& row, QWidget& parent);

}  // namespace window
