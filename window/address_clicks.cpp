#include "window/address_clicks.h"

#include <string>

#include "store/address_entry.h"

namespace window {

void LoadAddressForEntry(operation::WindowServices& window, const store::DataFolder& folder) {
  folder.MakeAddressFileWritable();
  window.SetCaption("Text5", std::to_string(store::ReadStoredAddress(folder)));
}

void ValidateAddressEntry(operation::WindowServices& window, const store::DataFolder& folder) {
  const std::int16_t address = store::ParseAddressEntry(window.Text("Text5"));
  store::StoreAddress(folder, address);
  window.SetCaption("Label22", std::to_string(address));
  for (const char* control : {"Command8", "Text5", "Command9"}) window.SetVisible(control, false);
}

void OpenAddressProgramming(operation::WindowServices& window, const store::DataFolder& folder) {
  window.SetCaption("Text1", std::to_string(store::ReadStoredAddress(folder)));
  window.SetVisible("Text1", true);
  window.SetVisible("Command2", true);
  window.SetVisible("Command1", false);
  window.SetVisible("Label14", true);
}

}  // namespace window
