#include "programming/address_file_write.h"

#include "store/held_signals.h"
#include "track/background_thread.h"

namespace programming {

AddressFileWrite::AddressFileWrite(const store::DataFolder& folder, const store::BitCells& cells) {
  // The stop handler runs on the thread that sends the signal, never here.
  const store::MaskedStopSignals masked;
  writer_ = std::thread([this, &folder, cells] {
    track::RunInTheBackground();
    try {
      folder.WriteAddressCells(cells);
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

AddressFileWrite::~AddressFileWrite() {
  if (writer_.joinable()) writer_.join();
}

void AddressFileWrite::Finish() {
  writer_.join();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace programming
