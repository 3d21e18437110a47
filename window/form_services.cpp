// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/form_services.h"

#include <QLabel>
#include <QLineEdit>
#include <array>

#include "window/frm_main.h"
#include "window/level_meter.h"

namespace window {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The state of F0, F1 and F2, in that order.
constexpr std::array<const char*, 3> kFunctionIndicators{"Label23", "Label24", "Label25"};

}  // namespace

void FormServices::ClearTextArea() { form_.ClearTextArea(); }

void FormServices::PrintLine(std::string_view line) { form_.PrintLine(FromUtf8(line)); }

void FormServices::ShowMessage(std::string_view message) { form_.ShowMessage(FromUtf8(message)); }

void FormServices::ShowDirection(std::string_view caption) {
  SetCaption("Label17", FromUtf8(caption));
}

void FormServices::ShowFunction(int function, std::string_view state) {
  SetCaption(kFunctionIndicators.at(static_cast<std::size_t>(function)), FromUtf8(state));
}

void FormServices::SetLevel(int level) {
  form_.levelMeter().setLevel(level);
  form_.levelMeter().repaint();
}

void FormServices::ShowAddress(std::int16_t address) {
  SetCaption("Label22", QString::number(address));
}

std::string FormServices::AddressEntryText() { return Text("Text5"); }

void FormServices::FillAddressEntry(std::int16_t address) {
  SetCaption("Text5", QString::number(address));
}

void FormServices::CloseAddressEntry() {
  for (const char* control : {"Command8", "Text5", "Command9"}) SetVisible(control, false);
}

std::string FormServices::NewAddressText() { return Text("Text1"); }

void FormServices::FillNewAddress(std::int16_t address) {
  SetCaption("Text1", QString::number(address));
}

void FormServices::ShowProgrammingControls() {
  SetVisible("Text1", true);
  SetVisible("Command2", true);
  SetVisible("Command1", false);
  SetVisible("Label14", true);
}

void FormServices::HideProgrammingControls() {
  for (const char* control : {"Label14", "Text1", "Command2"}) SetVisible(control, false);
}

void FormServices::SetCaption(const char* control, const QString& caption) {
  QWidget& widget = form_.Control(control);
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(caption);
  } else if (auto* box = qobject_cast<QLineEdit*>(&widget)) {
    box->setText(caption);
  }
  widget.repaint();
}

void FormServices::SetVisible(const char* control, bool visible) {
  QWidget& widget = form_.Control(control);
  widget.setVisible(visible);
  form_.repaint(widget.geometry());
}

std::string FormServices::Text(const char* control) {
  if (auto* box = qobject_cast<QLineEdit*>(&form_.Control(control))) {
    return box->text().toStdString();
  }
  return {};
}

}  // namespace window
