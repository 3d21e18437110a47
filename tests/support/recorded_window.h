// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/window_services.h"
#include "tests/support/journal.h"

namespace testing_support {

// The window as a recorder: the text area's lines as they stand, what the
// window last showed of each thing, the boxes' texts, the messages shown,
// and every call in order, in the operations' words ("direction MAV",
// "function F0 ON", "address 3", "hide programming").
class RecordedWindow final : public services::WindowServices {
 public:
  explicit RecordedWindow(Journal* journal = nullptr) : journal_(journal) {}

  void ClearTextArea() override;
  void PrintLine(std::string_view line) override;
  void ShowMessage(std::string_view message) override;

  void ShowDirection(std::string_view caption) override;
  void ShowFunction(int function, std::string_view state) override;
  void SetLevel(int level) override;
  void ShowAddress(std::int16_t address) override;

  std::string AddressEntryText() override { return addressEntryText; }
  void FillAddressEntry(std::int16_t address) override;
  void CloseAddressEntry() override;

  std::string NewAddressText() override { return newAddressText; }
  void FillNewAddress(std::int16_t address) override;
  void ShowProgrammingControls() override;
  void HideProgrammingControls() override;

  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::string direction;
  std::array<std::string, 3> functions;
  int level = 0;
  std::optional<std::int16_t> address;
  std::string addressEntryText;
  bool addressEntryOpen = true;
  std::string newAddressText;
  bool programmingControlsShown = false;
  std::vector<std::string> calls;

  // Runs while a message is "open", before ShowMessage returns.
  std::function<void(std::string_view)> onMessage;

 private:
  void Call(std::string call);

  Journal* journal_;
};

}  // namespace testing_support
