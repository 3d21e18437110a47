// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/placement.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "window/control_table.h"

namespace window {
namespace {

constexpr const char* kGroup = "Settings";

struct Key {
  const char* name;
  int fallback;  // 1/1440 inch
};

constexpr Key kLeft{"MainLeft", kDefaultLeft};
constexpr Key kTop{"MainTop", kDefaultTop};
constexpr Key kWidth{"MainWidth", kDefaultWidth};
constexpr Key kHeight{"MainHeight", kDefaultHeight};

// Far beyond any screen, and small enough that pixels stay within an int.
constexpr float kFarthest = 1.0e8F;

QString StoredText(const QVariant& value) {
  // An unquoted value with commas in the file reads back as a list.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ");
  return value.toString();
}

// The value of a key in pixels; its default when missing or not a number,
// with the problem noted for the user.
int ReadPixels(const QSettings& settings, const Key& key, QStringList& problems) {
  float twips = static_cast<float>(key.fallback);
  const QVariant value = settings.value(key.name);
  if (value.isValid()) {
    bool ok = false;
    const QString text = StoredText(value);
    const float stored = text.trimmed().toFloat(&ok);
    if (ok && std::isfinite(stored)) {
      twips = std::clamp(stored, -kFarthest, kFarthest);
    } else {
      problems << QStringLiteral("%1 = « %2 » (la valeur par défaut %3 est prise)")
                      .arg(key.name, text.left(40))
                      .arg(key.fallback);
    }
  }
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

}  // namespace

Placement ReadPlacement(QSettings& settings) {
  settings.beginGroup(kGroup);
  QStringList problems;
  const int left = ReadPixels(settings, kLeft, problems);
  const int top = ReadPixels(settings, kTop, problems);
  const int width = ReadPixels(settings, kWidth, problems);
  const int height = ReadPixels(settings, kHeight, problems);
  settings.endGroup();

  Placement placement{QRect(left, top, width, height), {}};
  if (!problems.isEmpty()) {
    placement.problem =
        QStringLiteral(
            "La position de la fenêtre enregistrée dans « %1 » n'est pas un nombre :\n%2")
            .arg(settings.fileName(), problems.join('\n'));
  }
  return placement;
}

void WritePlacement(QSettings& settings, const QRect& outer) {
  settings.beginGroup(kGroup);
  settings.setValue(kLeft.name, QString::number(outer.x() * kTwipsPerPixel));
  settings.setValue(kTop.name, QString::number(outer.y() * kTwipsPerPixel));
  settings.setValue(kWidth.name, QString::number(outer.width() * kTwipsPerPixel));
  settings.setValue(kHeight.name, QString::number(outer.height() * kTwipsPerPixel));
  settings.endGroup();
  settings.sync();
}

}  // namespace window
