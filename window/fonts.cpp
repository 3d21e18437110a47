// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/fonts.h"

#include <QStringList>

namespace window {
namespace {

constexpr double kWindowFontPoints = 8.25;

}  // namespace

QFont LayoutFont(double points, bool bold) {
  QFont font;
  font.setFamilies({"Liberation Sans", "Arimo", "Arial", "Nimbus Sans", "Helvetica"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont WindowFont() { return LayoutFont(kWindowFontPoints, false); }

}  // namespace window
