// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "system/command_words.h"
#include "track/ack/acknowledgement.h"
#include "track/port/ack_line.h"
#include "track/port_choice.h"

namespace track {

// How the halves of the track bits are timed: by the monotonic clock, or by
// the counted Delay loop and the q1 of freq.txt.
enum class SignalTiming { kClock, kCount };

// The options that set up the track, which the program and quendra-cv both
// take: the port (--virtual, --port, --virtual-serial), the serial line's
// power output (--power) and the virtual adapter's status reports
// (--virtual-latency), the virtual decoder (--virtual-address,
// --virtual-silent), the trace (--trace) and the current sensor (--ack,
// --ack-max); and the timing of the signal, which the window alone lets the
// user choose (--timing).
struct TrackOptions {
  PortChoice port;
  std::optional<std::filesystem::path> trace;
  // The status line of the current sensor; none: the decoder is not heard.
  std::optional<AckLine> ack;
  // The answers the sensor's pulses are taken for.
  AnswerLimits answerLimits = kDecoderAnswerLimits;
  SignalTiming timing = SignalTiming::kClock;
};

class TrackOptionReader {
 public:
  // Whether the word in hand in `words` is one of these options; if so,
  // takes its value too. Throws InputError, its message in French, for
  // an option given twice, without its value or with a wrong one.
  bool Read(sys::CommandWords& words);

  // The options read. Throws InputError for options that do not go
  // together.
  TrackOptions Finish() const;

 private:
  void TakeVirtual(sys::CommandWords& words);
  void TakePort(sys::CommandWords& words);
  void TakeTrace(sys::CommandWords& words);
  void TakeAck(sys::CommandWords& words);
  void TakeAckMax(sys::CommandWords& words);
  void TakeVirtualAddress(sys::CommandWords& words);
  void TakeVirtualSilent(sys::CommandWords& words);
  void TakeVirtualSerial(sys::CommandWords& words);
  void TakePower(sys::CommandWords& words);
  void TakeVirtualLatency(sys::CommandWords& words);
  void CheckAckLineFitsThePort() const;

  static const sys::OptionRow<TrackOptionReader> kOptions[10];

  TrackOptions options_;
  bool virtualPort_ = false;
  bool portNamed_ = false;
  bool ackMaxGiven_ = false;
  std::optional<int> decoderAddress_;
  bool decoderSilent_ = false;
  bool virtualSerial_ = false;
  std::optional<serial::PowerLine> power_;
  std::optional<std::int64_t> statusReportInterval_;
};

}  // namespace track
