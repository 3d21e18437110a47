#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "operation/window_services.h"
#include "tests/support/journal.h"

namespace testing_support {

// The window as a recorder: the text area's lines as they stand, the last
// caption, visibility and text of each control, the level, the messages
// shown, and every call in order.
class RecordedWindow final : public operation::WindowServices {
 public:
  explicit RecordedWindow(Journal* journal = nullptr) : journal_(journal) {}

  void ClearTextArea() override;
  void PrintLine(std::string_view line) override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  void SetVisible(std::string_view control, bool visible) override;
  void SetLevel(int level) override;
  std::string Text(std::string_view control) override;
  void ShowMessage(std::string_view message) override;

  std::vector<std::string> lines;
  std::map<std::string, std::string, std::less<>> captions;
  std::map<std::string, bool, std::less<>> visible;
  std::map<std::string, std::string, std::less<>> texts;
  int level = 0;
  std::vector<std::string> messages;
  std::vector<std::string> calls;

  // Runs while a message is "open", before ShowMessage returns.
  std::function<void(std::string_view)> onMessage;

 private:
  void Call(std::string call);

  Journal* journal_;
};

}  // namespace testing_support
