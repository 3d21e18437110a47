// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/message_box.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

namespace window {

void ShowModalMessage(QWidget& parent, const QString& message) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quendra"), message, QMessageBox::Ok,
                  &parent);
  // Some styles put an icon on the OK button too; the box has none at all.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

}  // namespace window
