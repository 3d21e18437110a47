// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace window {

// The layout was drawn with a narrow sans font of 8.25 points; these are the
// fonts closest to it in width that Linux desktops have, in order of
// preference, falling back to whatever sans font there is.
QFont LayoutFont(double points, bool bold);

// The window's own font: the text area, and the buttons the layout leaves
// in it (the test buttons).
QFont WindowFont();

}  // namespace window
