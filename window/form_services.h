#pragma once

#include "operation/window_services.h"

namespace window {

class FrmMain;

// The main window as operations see it. Controls are found by their names;
// a text box's caption is its text. Every change is painted before the call
// returns, as the operation still holds the window's thread.
class FormServices final : public operation::WindowServices {
 public:
  explicit FormServices(FrmMain& form) : form_(form) {}

  void ClearTextArea() override;
  void PrintLine(std::string_view line) override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  void SetVisible(std::string_view control, bool visible) override;
  void SetLevel(int level) override;
  std::string Text(std::string_view control) override;
  void ShowMessage(std::string_view message) override;

 private:
  FrmMain& form_;
};

}  // namespace window
