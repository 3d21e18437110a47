// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "system/clock.h"
#include "system/monotonic_clock.h"
#include "track/port/track_port.h"
#include "track/serial/half_bit_encoder.h"
#include "track/serial/serial_port.h"
#include "track/signal/signal.h"

namespace track::serial {

// The track signal on a serial line. Packets and zero-bits are encoded into
// 8N1 bytes (HalfBitEncoder) and handed to the device one packet a write,
// so that 20 to 30 ms of signal stay queued: the writer sleeps in short
// steps and writes again when the queue, as the rate and the writes say it
// stands, falls under 20 ms. The UART times every cell; no thread spins and
// no priority is needed. Power goes on once the first bytes are flowing, and
// off, through the port, after what is queued has left TX.
//
// Each change of TX goes into the trace, if any, at the time the UART puts
// it on the wire: the time its byte was handed over plus the queue ahead of
// it. Those times are computed, not measured.
//
// Clock is MonotonicClock in the program and a model clock in the tests.
template <sys::SpinClock Clock>
class BasicSerialTrackSignal final : public Signal {
 public:
  BasicSerialTrackSignal(TrackPort& port, SerialPort& serial, Clock clock = {});

  void Start(const Timing& timing) override;
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override;
  void SendGap(int zeroBits) override;
  void WriteLines(std::uint8_t value) override;
  bool NeedsDelayCount() const override { return false; }
  void ReadLineWhileSending(LineReader* reader) override;
  void Finish() override;

  // Times the queue ran dry while the track was powered, since Start.
  std::int64_t underruns() const;
  // The longest the writer came back past its 20 ms mark, since Start, ns.
  std::int64_t longestLate() const;
  // When the end of every bit handed to the signal will have left TX.
  std::int64_t WireEnd() const;
  // Keeps the track fed with zero-bits, the line read as they go, until the
  // wire has reached `time`.
  void SendZerosUntil(std::int64_t time);
};

using SerialTrackSignal = BasicSerialTrackSignal<sys::MonotonicClock>;

}  // namespace track::serial
