// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/window_in_process.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "app/command_line.h"
#include "app/operations.h"
#include "tests/app/end_to_end.h"
#include "window/status_bar.h"

namespace app_testing {
namespace {

track::TrackOptions TracedTo(const std::filesystem::path& trace, track::TrackOptions options) {
  options.trace = trace;
  return options;
}

}  // namespace

WindowInProcess::WindowInProcess(std::vector<std::string_view> arguments)
    : here(folder.path()),
      station(TracedTo(folder / "trace.vcd", app::ParseCommandLine(arguments).options.track),
              track::StationEnds{}, store::RefuseTraceOverDataFile),
      window(
          station.port(), app::OperationsOn(station, files),
          [this](QWidget&, const QString& message) { messages.push_back(message.toStdString()); }) {
  WriteDataFiles(folder);
  window.show();
}

void WindowInProcess::Click(const char* button) {
  auto* control = qobject_cast<QAbstractButton*>(&window.Control(button));
  ASSERT_NE(control, nullptr) << button;
  ASSERT_TRUE(control->isVisible()) << button;
  control->click();
}

void WindowInProcess::Type(const char* box, const char* text) {
  static_cast<QLineEdit&>(window.Control(box)).setText(QString::fromUtf8(text));
}

std::vector<std::string> WindowInProcess::Lines() const {
  std::vector<std::string> lines;
  for (const QString& line : window.textLines()) lines.push_back(line.toStdString());
  return lines;
}

std::string WindowInProcess::Status() const {
  return window.statusBar().panel(0).text().toStdString();
}

}  // namespace app_testing
