// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>

#include "dcc/bit_cells.h"
#include "store/data_files.h"
#include "system/background_thread.h"

namespace programming {

// loco1.txt replaced on a thread of its own (sys::BackgroundThread), so
// that the track signal goes on while the file is written and synced. The
// stop signals wait for the file as they do on any thread
// (sys::HeldStopSignals).
class AddressFileWrite {
 public:
  AddressFileWrite(const store::DataFolder& folder, const dcc::BitCells& cells);
  AddressFileWrite(const AddressFileWrite&) = delete;
  AddressFileWrite& operator=(const AddressFileWrite&) = delete;

  // Waits for the file; throws its sys::FileError when it failed.
  void Finish();

 private:
  std::exception_ptr failure_;
  sys::BackgroundThread writer_;
};

}  // namespace programming
