#pragma once

#include "operation/window_services.h"
#include "store/data_files.h"

namespace window {

// The three buttons of the address entry, as operations on the window's
// controls. One that throws has changed no control and has not written
// loco1.txt.

// Command8: gives loco1.txt its write permission back and puts the stored
// address in Text5, to be corrected and validated.
void LoadAddressForEntry(operation::WindowServices& window, const store::DataFolder& folder);

// Command9: stores the address typed in Text5, shows it in Label22 and
// closes the entry for the rest of the run. The file is written before the
// label is set, so the label never shows an address that was not stored.
void ValidateAddressEntry(operation::WindowServices& window, const store::DataFolder& folder);

// Command1: puts the stored address in Text1 as the starting value of the
// new one and opens the programming controls in place of the button.
void OpenAddressProgramming(operation::WindowServices& window, const store::DataFolder& folder);

}  // namespace window
