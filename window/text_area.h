// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>

namespace window {

// The lines operations print on the window's background, from its top-left
// corner down, one font height apart, with no scrolling. The lines are kept
// so that every repaint shows them again; the widget that owns the area
// repaints the rectangles these calls give back.
class TextArea {
 public:
  // No screen is tall enough to show more lines than this; lines printed
  // below them are counted but not kept.
  static constexpr int kMostLinesKept = 500;

  explicit TextArea(const QFont& font) : font_(font), metrics_(font) {}

  // Erases every line; gives back where they were drawn.
  QRect Clear();
  // Adds a line below the others; gives back where it is drawn.
  QRect Add(const QString& line);

  void Paint(QPainter& painter, const QRect& dirty) const;

  const QStringList& lines() const { return lines_; }

 private:
  QRect LineRect(int index, const QString& line) const;

  QFont font_;
  QFontMetrics metrics_;
  QStringList lines_;
  int printed_ = 0;
  int widest_ = 0;
};

}  // namespace window
