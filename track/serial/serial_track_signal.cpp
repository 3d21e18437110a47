// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_track_signal.h"

namespace track::serial {

WireChanges::WireChanges() : ring_(new Change[kRoom]) {
  // Every page written once now, so the writer never takes a fault on it.
  for (std::uint64_t i = 0; i < kRoom; ++i) ring_[i] = {0, 0};
}

void WireChanges::Add(Trace& trace, std::int64_t time, std::uint8_t lines) {
  // Never with the queue the writer keeps; should it ever be, the oldest
  // change goes to the trace early rather than be lost.
  if (head_ - tail_ == kRoom) {
    const Change& oldest = ring_[tail_++ % kRoom];
    trace.RecordAt(oldest.lines, oldest.time);
  }
  ring_[head_++ % kRoom] = {time, lines};
}

void WireChanges::PassUntil(Trace& trace, std::int64_t now) {
  for (; tail_ != head_ && ring_[tail_ % kRoom].time <= now; ++tail_) {
    const Change& change = ring_[tail_ % kRoom];
    trace.RecordAt(change.lines, change.time);
  }
}

template class BasicSerialTrackSignal<sys::MonotonicClock>;

}  // namespace track::serial
