// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/window_services.h"
#include "store/data_files.h"

namespace operation {

// The address entry: the locomotive operation mode drives, read from
// loco1.txt for correction and stored back. A click that throws has changed
// nothing the window shows and has not written loco1.txt.

// Gives loco1.txt its write permission back and puts the stored address in
// the entry box, to be corrected and validated.
void LoadAddressForEntry(services::WindowServices& window, const store::DataFolder& folder);

// Stores the address typed in the entry box, shows it as the locomotive's
// address and closes the entry for the rest of the run. The file is written
// before the address is shown, so the window never shows an address that
// was not stored.
void ValidateAddressEntry(services::WindowServices& window, const store::DataFolder& folder);

}  // namespace operation
