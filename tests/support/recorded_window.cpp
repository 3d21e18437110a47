// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recorded_window.h"

namespace testing_support {

void RecordedWindow::ClearTextArea() {
  lines.clear();
  Call("clear");
}

void RecordedWindow::PrintLine(std::string_view line) {
  lines.emplace_back(line);
  Call("print " + std::string(line));
}

void RecordedWindow::ShowMessage(std::string_view message) {
  messages.emplace_back(message);
  Call("message " + std::string(message));
  if (onMessage) onMessage(message);
}

void RecordedWindow::ShowDirection(std::string_view caption) {
  direction = caption;
  Call("direction " + direction);
}

void RecordedWindow::ShowFunction(int function, std::string_view state) {
  functions.at(static_cast<std::size_t>(function)) = state;
  Call("function F" + std::to_string(function) + " " + std::string(state));
}

void RecordedWindow::SetLevel(int value) {
  level = value;
  Call("level " + std::to_string(value));
}

void RecordedWindow::ShowAddress(std::int16_t shown) {
  address = shown;
  Call("address " + std::to_string(shown));
}

void RecordedWindow::FillAddressEntry(std::int16_t stored) {
  addressEntryText = std::to_string(stored);
  Call("address entry " + addressEntryText);
}

void RecordedWindow::CloseAddressEntry() {
  addressEntryOpen = false;
  Call("close address entry");
}

void RecordedWindow::FillNewAddress(std::int16_t stored) {
  newAddressText = std::to_string(stored);
  Call("new address " + newAddressText);
}

void RecordedWindow::ShowProgrammingControls() {
  programmingControlsShown = true;
  Call("show programming");
}

void RecordedWindow::HideProgrammingControls() {
  programmingControlsShown = false;
  Call("hide programming");
}

void RecordedWindow::Call(std::string call) {
  if (journal_) journal_->Add(call);
  calls.push_back(std::move(call));
}

}  // namespace testing_support
