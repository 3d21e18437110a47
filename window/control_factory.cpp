// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/control_factory.h"

#include <QLabel>
#include <QLineEdit>

#include "window/fonts.h"
#include "window/level_meter.h"
#include "window/wrapped_button.h"

namespace window {
namespace {

QLabel* MakeLabel(const ControlRow& row, QWidget& parent) {
  auto* label = new QLabel(QString::fromUtf8(row.caption), &parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignTop |
                      (row.alignment == Alignment::kCentre ? Qt::AlignHCenter : Qt::AlignLeft));
  label->setAutoFillBackground(true);
  if (row.background == Background::kCyan) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 255));
    label->setPalette(palette);
  }
  return label;
}

QWidget* MakeWidget(const ControlRow& row, QWidget& parent) {
  switch (row.kind) {
    case ControlKind::kLabel: return MakeLabel(row, parent);
    case ControlKind::kButton: return new WrappedButton(QString::fromUtf8(row.caption), &parent);
    case ControlKind::kTextBox: return new QLineEdit(&parent);
    case ControlKind::kLevelMeter: return new LevelMeter(&parent);
  }
  return nullptr;
}

}  // namespace

QWidget* MakeControl(const ControlRow& row, QWidget& parent) {
  QWidget* control = MakeWidget(row, parent);
  control->setObjectName(QString::fromLatin1(row.name));
  if (row.font.points > 0) control->setFont(LayoutFont(row.font.points, row.font.bold));
  control->setGeometry(Pixels(row.left), Pixels(row.top), Pixels(row.width), Pixels(row.height));
  if (!row.shownAtStart) control->hide();
  return control;
}

}  // namespace window
