#pragma once

#include <string>
#include <string_view>

namespace operation {

// The window as every operation sees it: its text area, the captions, texts
// and visibility of its controls by name, the speed level, and the message
// box. Operations run inside the click that started them and see nothing
// else of the window, so they run in tests against a recorder.
//
// Everything set here is painted at once, while the operation still holds
// the window's thread.
class WindowServices {
 public:
  virtual ~WindowServices() = default;

  virtual void ClearTextArea() = 0;
  virtual void PrintLine(std::string_view line) = 0;
  virtual void SetCaption(std::string_view control, std::string_view caption) = 0;
  virtual void SetVisible(std::string_view control, bool visible) = 0;
  virtual void SetLevel(int level) = 0;
  virtual std::string Text(std::string_view control) = 0;
  // Modal, titled "Quendra", one OK button, no icon; returns when closed.
  virtual void ShowMessage(std::string_view message) = 0;
};

}  // namespace operation
