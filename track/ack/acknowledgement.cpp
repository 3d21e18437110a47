// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ack/acknowledgement.h"

#include <algorithm>

namespace track {
namespace {

// The pulses begun inside the window, as they end.
class PulsesInWindow {
 public:
  PulsesInWindow(std::int64_t windowStart, std::int64_t windowEnd, const AnswerLimits& limits)
      : windowStart_(windowStart), windowEnd_(windowEnd), limits_(limits) {}

  void Read(const AckSample& sample) {
    if (!sample.active) return End();
    if (!inPulse_) {
      inPulse_ = true;
      start_ = sample.time;
    }
    last_ = sample.time;
  }

  void End() {
    if (!inPulse_) return;
    inPulse_ = false;
    if (start_ < windowStart_ || start_ > windowEnd_) return;
    const std::int64_t length = last_ - start_;
    begun_ = true;
    longest_ = std::max(longest_, length);
    if (length > limits_.longest) {
      tooLong_ = true;
    } else if (length >= limits_.shortest) {
      answered_ = true;
    }
  }

  Heard Verdict() const {
    if (answered_) return Heard::kAnswer;
    if (tooLong_) return Heard::kTooLong;
    return begun_ ? Heard::kNoise : Heard::kNoAnswer;
  }
  std::int64_t longest() const { return longest_; }

 private:
  std::int64_t windowStart_;
  std::int64_t windowEnd_;
  AnswerLimits limits_;
  bool inPulse_ = false;
  std::int64_t start_ = 0;
  std::int64_t last_ = 0;
  bool begun_ = false;
  bool answered_ = false;
  bool tooLong_ = false;
  std::int64_t longest_ = 0;
};

}  // namespace

Hearing JudgeAnswer(std::span<const AckSample> samples, std::int64_t windowStart,
                    std::int64_t windowEnd, const AnswerLimits& limits) {
  PulsesInWindow pulses(windowStart, windowEnd, limits);
  bool moved = false;
  bool everyReadingInWindowActive = true;
  bool anyReadingInWindow = false;
  for (const AckSample& sample : samples) {
    if (windowStart <= sample.time && sample.time <= windowEnd) {
      anyReadingInWindow = true;
      everyReadingInWindowActive = everyReadingInWindowActive && sample.active;
    }
    moved = moved || sample.active;
    pulses.Read(sample);
  }
  pulses.End();
  Hearing hearing;
  hearing.longest = pulses.longest();
  if (!moved) {
    hearing.heard = Heard::kLineNeverMoved;
  } else if (anyReadingInWindow && everyReadingInWindowActive) {
    hearing.heard = Heard::kLineStuck;
  } else {
    hearing.heard = pulses.Verdict();
  }
  return hearing;
}

}  // namespace track
