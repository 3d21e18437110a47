// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/status_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>

namespace window {
namespace {

QString DateText(const QDateTime& now) {
  return QLocale::system().toString(now.date(), QLocale::ShortFormat);
}

QString TimeText(const QDateTime& now) { return now.time().toString(u"HH:mm"); }

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 1, 0, 0);
  layout->setSpacing(2);
  for (int i = 0; i < kPanels; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setMinimumWidth(kSmallestPanelWidth);
    panels_[i]->setIndent(2);
    // The first panel takes what the date and the time leave.
    layout->addWidget(panels_[i], i == 0 ? 1 : 0);
  }
  panels_[0]->setText(QStringLiteral("État"));
  ShowDateAndTime();
  connect(&clock_, &QTimer::timeout, this, &StatusBar::ShowDateAndTime);
  clock_.start(kClockInterval);
}

void StatusBar::ShowDateAndTime() {
  const QDateTime now = QDateTime::currentDateTime();
  panels_[1]->setText(DateText(now));
  panels_[2]->setText(TimeText(now));
}

}  // namespace window
