// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/operation_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <exception>

namespace window {
namespace {

QString MessageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

const QString kUnknownFailure = QStringLiteral("L'opération a échoué pour une raison inconnue.");

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu: return true;
    default: return false;
  }
}

class InputSwallower final : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(event->type()); }
};

}  // namespace

void DropQueuedInput() {
  InputSwallower swallower;
  QCoreApplication::instance()->installEventFilter(&swallower);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&swallower);
}

void OperationGuard::Run(const std::function<void()>& operation) {
  QStringList failures;
  try {
    operation();
  } catch (const std::exception& error) {
    failures << MessageOf(error) << CutTrackPower();
  } catch (...) {
    failures << kUnknownFailure << CutTrackPower();
  }
  failures << WriteOutTrace();
  failures.removeAll(QString());
  DropQueuedInput();
  if (!failures.isEmpty()) showMessage_(failures.join(QStringLiteral("\n\n")));
}

QString OperationGuard::CutTrackPower() {
  try {
    port_.CutTrackPower();
    return {};
  } catch (const std::exception& error) {
    return QStringLiteral("De plus, le circuit n'a pas pu être coupé : ") + MessageOf(error);
  }
}

QString OperationGuard::WriteOutTrace() {
  try {
    port_.WriteOutTrace();
    return {};
  } catch (const std::exception& error) {
    return MessageOf(error);
  }
}

}  // namespace window
