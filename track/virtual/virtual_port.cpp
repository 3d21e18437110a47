// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_port.h"

#include "system/monotonic_clock.h"

namespace track {

VirtualPort::VirtualPort(AckLine ack, int decoderAddress, bool decoderAnswers, std::size_t capacity)
    : ack_(ack),
      decoder_(decoderAddress, decoderAnswers),
      changes_(new std::uint64_t[capacity]),
      capacity_(capacity) {
  // Every page is written once now, so a write never takes a page fault.
  constexpr std::size_t kEntriesPerPage = 4096 / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < capacity_; i += kEntriesPerPage) changes_[i] = 0;
}

std::int64_t VirtualPort::Now() { return sys::MonotonicClock{}.Now(); }

void VirtualPort::FeedDecoder() {
  for (std::size_t i = 0; i < used_; ++i) {
    decoder_.OnLines(static_cast<std::int64_t>(changes_[i] >> 2),
                     static_cast<std::uint8_t>(changes_[i] & kLineMask));
  }
  used_ = 0;
}

std::uint8_t VirtualPort::ReadStatus() {
  FeedDecoder();
  decoder_.TakeFinishedPackets();
  return ack_.Register(decoder_.Answering(Now()));
}

const VirtualDecoder& VirtualPort::decoder() {
  FeedDecoder();
  return decoder_;
}

}  // namespace track
