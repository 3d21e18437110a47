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

void RecordedWindow::SetCaption(std::string_view control, std::string_view caption) {
  captions[std::string(control)] = caption;
  Call("caption " + std::string(control) + " " + std::string(caption));
}

void RecordedWindow::SetVisible(std::string_view control, bool shown) {
  visible[std::string(control)] = shown;
  Call((shown ? "show " : "hide ") + std::string(control));
}

void RecordedWindow::SetLevel(int value) {
  level = value;
  Call("level " + std::to_string(value));
}

std::string RecordedWindow::Text(std::string_view control) {
  const auto found = texts.find(control);
  return found == texts.end() ? std::string() : found->second;
}

void RecordedWindow::ShowMessage(std::string_view message) {
  messages.emplace_back(message);
  Call("message " + std::string(message));
  if (onMessage) onMessage(message);
}

void RecordedWindow::Call(std::string call) {
  if (journal_) journal_->Add(call);
  calls.push_back(std::move(call));
}

}  // namespace testing_support
