// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "track/virtual/virtual_serial_line.h"

namespace track {

void HeardAnswer::Answered(std::int64_t start) {
  if (count_ == kKept) {
    first_ = (first_ + 1) % kKept;
    --count_;
  }
  starts_[(first_ + count_++) % kKept] = start;
}

void HeardAnswer::Regrid(std::int64_t interval, std::int64_t anchor) {
  interval_ = interval;
  anchor_ = anchor;
}

std::int64_t HeardAnswer::LastReport(std::int64_t now) const {
  if (interval_ == 0) return now;
  if (now < anchor_) return heardUpTo_;
  return anchor_ + (now - anchor_) / interval_ * interval_;
}

void HeardAnswer::HearUpTo(std::int64_t time) {
  if (time <= heardUpTo_) return;
  if (interval_ == 0) {
    HearEdges(time);
  } else {
    HearReports(time);
  }
  heardUpTo_ = time;
  while (count_ > 0 && starts_[first_] + VirtualDecoder::kAnswerLength <= heardUpTo_) {
    first_ = (first_ + 1) % kKept;
    --count_;
  }
}

bool HeardAnswer::ActiveAt(std::int64_t time) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const std::int64_t start = starts_[(first_ + i) % kKept];
    if (start <= time && time < start + VirtualDecoder::kAnswerLength) return true;
  }
  return false;
}

void HeardAnswer::HearEdges(std::int64_t time) {
  const auto heardNow = [&](std::int64_t edge) { return heardUpTo_ < edge && edge <= time; };
  for (std::size_t i = 0; i < count_; ++i) {
    const std::int64_t start = starts_[(first_ + i) % kKept];
    if (heardNow(start)) ++changes_;
    if (heardNow(start + VirtualDecoder::kAnswerLength)) ++changes_;
  }
  level_ = ActiveAt(time);
}

void HeardAnswer::HearReports(std::int64_t time) {
  std::int64_t report = NextReport(heardUpTo_);
  while (report <= time) {
    const bool active = ActiveAt(report);
    if (active != level_) {
      ++changes_;
      level_ = active;
    }
    if (active) {
      report += interval_;
      continue;
    }
    // Every report until the next answer finds the input at rest.
    std::int64_t next = -1;
    for (std::size_t i = 0; i < count_ && next < 0; ++i) {
      const std::int64_t start = starts_[(first_ + i) % kKept];
      if (start > report) next = start;
    }
    if (next < 0) return;
    report = std::max(report + interval_, NextReport(next - 1));
  }
}

std::int64_t HeardAnswer::NextReport(std::int64_t time) const {
  if (time < anchor_) return anchor_;
  return anchor_ + ((time - anchor_) / interval_ + 1) * interval_;
}

}  // namespace track
