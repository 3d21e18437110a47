#include "window/message_box.h"

#include <QMessageBox>

namespace window {

void ShowModalMessage(QWidget& parent, const QString& message) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quendra"), message, QMessageBox::Ok,
                  &parent);
  box.exec();
}

}  // namespace window
