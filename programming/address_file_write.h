// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "dcc/bit_cells.h"
#include "store/data_files.h"
#include "system/background_thread.h"

namespace programming {

// loco1.txt taking the new address while the packets of its phase go out.
// The phase asks between packets whether it has ended, and waits for it
// only then, so the track keeps its signal however slow the disk.
class PendingAddressWrite {
 public:
  virtual ~PendingAddressWrite() = default;

  // Whether the write has ended, well or not; never waits.
  virtual bool Ended() const = 0;
  // Waits for the end; throws the write's sys::FileError when it failed.
  virtual void Finish() = 0;
};

// Starts writing `cells` into the folder's loco1.txt.
using AddressWriteStart = std::function<std::unique_ptr<PendingAddressWrite>(
    const store::DataFolder& folder, const dcc::BitCells& cells)>;

// loco1.txt replaced on a thread of its own (sys::BackgroundThread), so
// that the track signal goes on while the file is written and synced. The
// stop signals wait for the file as they do on any thread
// (sys::HeldStopTraps).
class AddressFileWrite final : public PendingAddressWrite {
 public:
  AddressFileWrite(const store::DataFolder& folder, const dcc::BitCells& cells);
  AddressFileWrite(const AddressFileWrite&) = delete;
  AddressFileWrite& operator=(const AddressFileWrite&) = delete;

  bool Ended() const override { return ended_.load(std::memory_order_acquire); }
  void Finish() override;

 private:
  std::exception_ptr failure_;
  std::atomic<bool> ended_ = false;
  sys::BackgroundThread writer_;
};

// The program's way: an AddressFileWrite.
std::unique_ptr<PendingAddressWrite> StartAddressFileWrite(const store::DataFolder& folder,
                                                           const dcc::BitCells& cells);

}  // namespace programming
