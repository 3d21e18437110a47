// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/window/window_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "app/operations.h"
#include "window/control_table.h"

namespace window_test {

WindowFixture::WindowFixture() {
  auto recording = std::make_unique<testing_support::RecordingPort>(writes);
  driver = recording.get();
  port = std::make_unique<track::TrackPort>(std::move(recording));
  QSettings settings("Quendra", "Quendra");
  settings.clear();
  settings.sync();
}

WindowFixture::~WindowFixture() {
  frm.reset();
  // What the window left in the event queue dies with it.
  QCoreApplication::processEvents();
}

window::Operations WindowFixture::ProgramOperations() {
  signal = std::make_unique<track::CountedTrackSignal>(*port);
  return app::MakeOperations(*port, *signal, dataFiles);
}

void WindowFixture::Make() { Make(ProgramOperations()); }

void WindowFixture::Make(window::Operations operations) {
  frm = std::make_unique<window::FrmMain>(
      *port, std::move(operations),
      [this](QWidget&, const QString& message) { messages.push_back(message.toStdString()); });
}

void WindowFixture::ShowAsPlaced() {
  frm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
}

void WindowFixture::Open() { Open(ProgramOperations()); }

void WindowFixture::Open(window::Operations operations) {
  Make(std::move(operations));
  ShowAsPlaced();
  frm->resize(window::Pixels(window::kClientWidth), window::Pixels(window::kClientHeight));
}

void WindowFixture::Click(const char* control) {
  QWidget& widget = Control(control);
  const QPoint middle = widget.mapTo(frm.get(), widget.rect().center());
  QWidget* target = frm->childAt(middle);
  if (target == nullptr) target = frm.get();
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frm.get(), middle));
}

QString WindowFixture::Caption(const char* name) {
  QWidget& widget = Control(name);
  if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->text();
  if (auto* box = qobject_cast<QLineEdit*>(&widget)) return box->text();
  return {};
}

void WindowFixture::Store(const char* key, const QString& value) {
  QSettings settings("Quendra", "Quendra");
  settings.setValue(QString("Settings/") + key, value);
}

QString WindowFixture::Stored(const char* key) {
  QSettings settings("Quendra", "Quendra");
  return settings.value(QString("Settings/") + key).toString();
}

}  // namespace window_test
