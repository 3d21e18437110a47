// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_forecast.h"

#include <algorithm>

namespace track {
namespace {

std::int64_t Residue(std::int64_t time) {
  const std::int64_t r = time % kStallCycle;
  return r < 0 ? r + kStallCycle : r;
}

}  // namespace

void StallForecast::Add(StallWindow window) {
  const std::int64_t width = std::max<std::int64_t>(0, window.to - window.from);
  window.from = Residue(window.from);
  window.to = window.from + width;
  auto* const end = windows_.begin() + count_;
  auto* at =
      std::lower_bound(windows_.begin(), end, window,
                       [](const StallWindow& a, const StallWindow& b) { return a.from < b.from; });
  if (at != windows_.begin() && (at - 1)->to >= window.from) {
    --at;
    at->to = std::max(at->to, window.to);
  } else {
    if (count_ == kMostWindows) return;
    std::move_backward(at, end, end + 1);
    *at = window;
    ++count_;
  }
  // The window may now reach over those after it.
  auto* next = at + 1;
  while (next != windows_.begin() + count_ && next->from <= at->to) {
    at->to = std::max(at->to, next->to);
    std::move(next + 1, windows_.begin() + count_, next);
    --count_;
  }
}

std::int64_t StallForecast::ClearFrom(std::int64_t edge) const {
  if (count_ == 0) return edge;
  const std::int64_t r = Residue(edge);
  const std::int64_t cycleStart = edge - r;
  // The last window that opens at or before r, and the cycle's last window,
  // which may reach round into this cycle.
  const auto* const end = windows_.begin() + count_;
  const auto* after = std::upper_bound(
      windows_.begin(), end, r, [](std::int64_t t, const StallWindow& w) { return t < w.from; });
  if (after != windows_.begin() && r <= (after - 1)->to) return cycleStart + (after - 1)->to + 1;
  const StallWindow& last = *(end - 1);
  if (r + kStallCycle <= last.to) return cycleStart - kStallCycle + last.to + 1;
  return edge;
}

}  // namespace track
