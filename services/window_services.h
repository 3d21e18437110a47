// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The services room (services/): the seam between the window and what its
// buttons start. The window implements it; the operations, the address
// entry, the programming and the calibration see the window only through
// it, and the tests and benchmarks record it.

#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// The window as every operation sees it, in the operations' own words: the
// text area, the message box, and what operation mode, the address entry and
// the programming show. Operations run inside the click that started them
// and see nothing else of the window, so they run in tests against a
// recorder. The operations choose every word the user reads; the window
// alone knows which of its controls shows it.
//
// Everything set here is painted at once, while the operation still holds
// the window's thread.
class WindowServices {
 public:
  virtual ~WindowServices() = default;

  virtual void ClearTextArea() = 0;
  virtual void PrintLine(std::string_view line) = 0;
  // Modal, titled "Quendra", one OK button, no icon; returns when closed.
  virtual void ShowMessage(std::string_view message) = 0;

  // Operation mode: the direction ("MAV", "MAR"), the state ("ON", "OFF")
  // of function 0, 1 or 2 (F0, F1, F2) and the speed step on the level
  // meter.
  virtual void ShowDirection(std::string_view caption) = 0;
  virtual void ShowFunction(int function, std::string_view state) = 0;
  virtual void SetLevel(int level) = 0;

  // The address of the locomotive driven, in decimal.
  virtual void ShowAddress(std::int16_t address) = 0;

  // The address entry: its box, and its closing once an address is stored
  // (for the rest of the run).
  virtual std::string AddressEntryText() = 0;
  virtual void FillAddressEntry(std::int16_t address) = 0;
  virtual void CloseAddressEntry() = 0;

  // The programming of a new address: its box, and its controls, which
  // take the place of the button that opens them.
  virtual std::string NewAddressText() = 0;
  virtual void FillNewAddress(std::int16_t address) = 0;
  virtual void ShowProgrammingControls() = 0;
  virtual void HideProgrammingControls() = 0;
};

}  // namespace services
