#include "window/form_services.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "window/frm_main.h"
#include "window/level_meter.h"

namespace window {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void FormServices::ClearTextArea() { form_.ClearTextArea(); }

void FormServices::PrintLine(std::string_view line) { form_.PrintLine(FromUtf8(line)); }

void FormServices::SetCaption(std::string_view control, std::string_view caption) {
  QWidget& widget = form_.Control(control);
  const QString text = FromUtf8(caption);
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    button->setText(text);
  } else if (auto* box = qobject_cast<QLineEdit*>(&widget)) {
    box->setText(text);
  }
  widget.repaint();
}

void FormServices::SetVisible(std::string_view control, bool visible) {
  QWidget& widget = form_.Control(control);
  widget.setVisible(visible);
  form_.repaint(widget.geometry());
}

void FormServices::SetLevel(int level) {
  form_.levelMeter().setLevel(level);
  form_.levelMeter().repaint();
}

std::string FormServices::Text(std::string_view control) {
  if (auto* box = qobject_cast<QLineEdit*>(&form_.Control(control))) {
    return box->text().toStdString();
  }
  return {};
}

void FormServices::ShowMessage(std::string_view message) { form_.ShowMessage(FromUtf8(message)); }

}  // namespace window
