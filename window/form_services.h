// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "services/window_services.h"

namespace window {

class FrmMain;

// The main window as operations see it: each call is mapped here, and only
// here, to the controls that show it. Every change is painted before the
// call returns, as the operation still holds the window's thread.
class FormServices final : public services::WindowServices {
 public:
  explicit FormServices(FrmMain& form) : form_(form) {}

  void ClearTextArea() override;
  void PrintLine(std::string_view line) override;
  void ShowMessage(std::string_view message) override;

  void ShowDirection(std::string_view caption) override;
  void ShowFunction(int function, std::string_view state) override;
  void SetLevel(int level) override;
  void ShowAddress(std::int16_t address) override;

  std::string AddressEntryText() override;
  void FillAddressEntry(std::int16_t address) override;
  void CloseAddressEntry() override;

  std::string NewAddressText() override;
  void FillNewAddress(std::int16_t address) override;
  void ShowProgrammingControls() override;
  void HideProgrammingControls() override;

 private:
  void SetCaption(const char* control, const QString& caption);
  void SetVisible(const char* control, bool visible);
  std::string Text(const char* control);

  FrmMain& form_;
};

}  // namespace window
