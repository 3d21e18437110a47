// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/counted_track_signal.h"

#include "track/signal/delay.h"

namespace track {

void CountedTrackSignal::SendBit(std::int64_t half) {
  const bool reading = reader_ != nullptr && half == timing_.zeroHalf;
  port_.WriteLines(kSignalLow);
  if (reading) reader_->ReadLine();
  Delay(half);
  port_.WriteLines(kSignalHigh);
  if (reading) reader_->ReadLine();
  Delay(half);
}

bool CountedTrackSignal::SendPacket(int preamble, std::span<const dcc::BitCells> bytes) {
  for (int i = 0; i < preamble; ++i) SendOne();
  for (const dcc::BitCells& byte : bytes) {
    SendZero();
    SendCells(byte);
  }
  SendOne();
  // Counted waits read no clock, so nothing here can tell a spoilt packet.
  return true;
}

void CountedTrackSignal::SendGap(int zeroBits) {
  for (int i = 0; i < zeroBits; ++i) SendZero();
}

}  // namespace track
