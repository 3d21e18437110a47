// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

namespace window {

// The speed level: a tall, narrow bar of one segment a speed step, lit from
// the bottom up to the current level. Segments below the middle level are
// blue, those from the middle level green, those from the high level on red.
class LevelMeter final : public QWidget {
 public:
  static constexpr int kMaxLevel = 28;
  static constexpr int kMidLevel = 14;
  static constexpr int kHiLevel = 25;
  static constexpr QRgb kLowColor = qRgb(0, 128, 255);
  static constexpr QRgb kMidColor = qRgb(0, 255, 0);
  static constexpr QRgb kHighColor = qRgb(255, 0, 0);
  static constexpr QRgb kUnlitColor = qRgb(48, 48, 48);

  explicit LevelMeter(QWidget* parent = nullptr);

  int level() const { return level_; }
  // Kept within 0 and the highest level.
  void setLevel(int level);

  // The colour a step shows when lit, 1 being the lowest step.
  static QColor ColorOfStep(int step);
  // Where step `step` is drawn inside the meter.
  QRect StepRect(int step) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect Inside() const;

  int level_ = 0;
};

}  // namespace window
