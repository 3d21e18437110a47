// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace track {

// One reading of the acknowledgement line: steady-clock time in
// nanoseconds, and whether the sensor reported current.
struct AckSample {
  std::int64_t time = 0;
  bool active = false;
};

inline constexpr std::int64_t kMillisecond = 1'000'000;

// A decoder answers by drawing more current for 6 ms ± 1 ms; the line
// active for at least 4 ms is taken as an answer, anything shorter as noise.
inline constexpr std::int64_t kShortestAnswer = 4 * kMillisecond;

// How long a pulse may last to count as an answer. Some older decoders
// answer for far longer than 7 ms; a reader that wants to tell their answer
// from a motor that runs sets a longest one.
struct AnswerLimits {
  std::int64_t shortest = kShortestAnswer;
  std::int64_t longest = std::numeric_limits<std::int64_t>::max();
};

// An answer lasts 6 ms ± 1 ms; 8 ms leaves room for a sensor's own delay.
// --ack-max raises it, up to 30 ms, for decoders that answer far longer.
inline constexpr std::int64_t kLongestAnswer = 8 * kMillisecond;
inline constexpr int kLongestAnswerAllowedMs = 30;
inline constexpr AnswerLimits kDecoderAnswerLimits{kShortestAnswer, kLongestAnswer};

// What the line said while the decoder was asked.
enum class Heard : std::uint8_t {
  kAnswer,          // a pulse within the limits began inside the window
  kNoise,           // only shorter pulses began inside it
  kTooLong,         // pulses began inside it, none short enough to be an answer
  kNoAnswer,        // nothing began inside it, though the line moved elsewhere
  kLineNeverMoved,  // not a single reading active: no sensor on the line?
  kLineStuck,       // active at every reading of the window: wiring or polarity
};

struct Hearing {
  Heard heard = Heard::kLineNeverMoved;
  std::int64_t longest = 0;  // the longest pulse begun inside the window
};

// Judges the readings, in time order, for a window from `windowStart` to
// `windowEnd`. A pulse is a run of active readings; its length is from its
// first to its last active reading, a length it surely had, so a pulse read
// every few hundred microseconds is never taken for longer than it was. One
// that began before the window (the tail of an earlier answer) or after it
// does not count.
Hearing JudgeAnswer(std::span<const AckSample> samples, std::int64_t windowStart,
                    std::int64_t windowEnd, const AnswerLimits& limits = {});

}  // namespace track
