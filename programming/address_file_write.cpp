// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/address_file_write.h"

namespace programming {

AddressFileWrite::AddressFileWrite(const store::DataFolder& folder, const dcc::BitCells& cells)
    : writer_([this, &folder, cells] {
        try {
          folder.WriteAddressCells(cells);
        } catch (...) {
          failure_ = std::current_exception();
        }
        ended_.store(true, std::memory_order_release);
      }) {}

void AddressFileWrite::Finish() {
  writer_.Join();
  if (failure_) std::rethrow_exception(failure_);
}

std::unique_ptr<PendingAddressWrite> StartAddressFileWrite(const store::DataFolder& folder,
                                                           const dcc::BitCells& cells) {
  return std::make_unique<AddressFileWrite>(folder, cells);
}

}  // namespace programming
