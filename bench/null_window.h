// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "services/window_services.h"

namespace bench {

// A window that shows nothing, for benchmarks that run an operation: what
// it would have drawn costs nothing, so the figures are the operation's.
class NullWindow : public services::WindowServices {
 public:
  void ClearTextArea() override {}
  void PrintLine(std::string_view) override {}
  void ShowMessage(std::string_view) override {}
  void ShowDirection(std::string_view) override {}
  void ShowFunction(int, std::string_view) override {}
  void SetLevel(int) override {}
  void ShowAddress(std::int16_t) override {}
  std::string AddressEntryText() override { return {}; }
  void FillAddressEntry(std::int16_t) override {}
  void CloseAddressEntry() override {}
  std::string NewAddressText() override { return {}; }
  void FillNewAddress(std::int16_t) override {}
  void ShowProgrammingControls() override {}
  void HideProgrammingControls() override {}
};

}  // namespace bench
