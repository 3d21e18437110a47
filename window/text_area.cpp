// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/text_area.h"

#include <algorithm>

namespace window {

QRect TextArea::LineRect(int index, const QString& line) const {
  const int height = metrics_.height();
  return QRect(0, index * height, metrics_.horizontalAdvance(line) + 1, height);
}

QRect TextArea::Clear() {
  const QRect drawn(0, 0, widest_, std::min(printed_, kMostLinesKept) * metrics_.height());
  lines_.clear();
  printed_ = 0;
  widest_ = 0;
  return drawn;
}

QRect TextArea::Add(const QString& line) {
  const int index = printed_++;
  if (index >= kMostLinesKept) return {};
  lines_.append(line);
  const QRect drawn = LineRect(index, line);
  widest_ = std::max(widest_, drawn.width());
  return drawn;
}

void TextArea::Paint(QPainter& painter, const QRect& dirty) const {
  painter.setFont(font_);
  for (int i = 0; i < lines_.size(); ++i) {
    const QRect drawn = LineRect(i, lines_[i]);
    if (!drawn.intersects(dirty)) continue;
    painter.drawText(drawn, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines_[i]);
  }
}

}  // namespace window
