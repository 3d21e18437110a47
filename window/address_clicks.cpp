#include "window/address_clicks.h"

#include "store/address_entry.h"

namespace window {

void LoadAddressForEntry(operation::WindowServices& window, const store::DataFolder& folder) {
  folder.MakeAddressFileWritable();
  window.FillAddressEntry(store::ReadStoredAddress(folder));
}

void ValidateAddressEntry(operation::WindowServices& window, const store::DataFolder& folder) {
  const std::int16_t address = store::ParseAddressEntry(window.AddressEntryText());
  store::StoreAddress(folder, address);
  window.ShowAddress(address);
  window.CloseAddressEntry();
}

void OpenAddressProgramming(operation::WindowServices& window, const store::DataFolder& folder) {
  window.FillNewAddress(store::ReadStoredAddress(folder));
  window.ShowProgrammingControls();
}

}  // namespace window
