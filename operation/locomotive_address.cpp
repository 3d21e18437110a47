// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/locomotive_address.h"

#include "store/address_entry.h"

namespace operation {

void LoadAddressForEntry(services::WindowServices& window, const store::DataFolder& folder) {
  folder.MakeAddressFileWritable();
  window.FillAddressEntry(store::ReadStoredAddress(folder));
}

void ValidateAddressEntry(services::WindowServices& window, const store::DataFolder& folder) {
  const std::int16_t address = store::ParseAddressEntry(window.AddressEntryText());
  store::StoreAddress(folder, address);
  window.ShowAddress(address);
  window.CloseAddressEntry();
}

}  // namespace operation
