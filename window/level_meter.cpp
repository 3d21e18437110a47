// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/level_meter.h"

#include <qdrawutil.h>

#include <QPainter>
#include <algorithm>

namespace window {
namespace {

constexpr int kFrameWidth = 2;

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void LevelMeter::setLevel(int level) {
  level_ = std::clamp(level, 0, kMaxLevel);
  update();
}

QColor LevelMeter::ColorOfStep(int step) {
  if (step >= kHiLevel) return QColor(kHighColor);
  if (step >= kMidLevel) return QColor(kMidColor);
  return QColor(kLowColor);
}

QRect LevelMeter::Inside() const {
  return rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
}

QRect LevelMeter::StepRect(int step) const {
  const QRect inside = Inside();
  const int height = inside.height();
  const int bottom = inside.bottom() + 1 - (step - 1) * height / kMaxLevel;
  const int top = inside.bottom() + 1 - step * height / kMaxLevel;
  // A one-pixel gap keeps the steps apart while they are tall enough.
  const int gap = bottom - top > 2 ? 1 : 0;
  return QRect(inside.left(), top + gap, inside.width(), bottom - top - gap);
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawShadePanel(&painter, rect(), palette(), true, kFrameWidth);
  painter.fillRect(Inside(), Qt::black);
  for (int step = 1; step <= kMaxLevel; ++step) {
    painter.fillRect(StepRect(step), step <= level_ ? ColorOfStep(step) : QColor(kUnlitColor));
  }
}

}  // namespace window
