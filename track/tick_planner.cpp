// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/tick_planner.h"

#include <algorithm>
#include <limits>

namespace track {
namespace {

// The kernel's tick runs at one of the rates it can be built with (1000,
// 300, 250 or 100 Hz), so the period is one of these.
constexpr std::array<std::int64_t, 4> kTickPeriods{1'000'000, 3'333'333, 4'000'000, 10'000'000};
constexpr std::int64_t kBin = 20'000;
constexpr std::size_t kMostBins = 10'000'000 / kBin + 1;
constexpr std::size_t kTicksAtLeast = 8;
constexpr std::int64_t kMemory = 500'000'000;
constexpr std::int64_t kLengthSlack = 2'000;  // the tick's start wanders by a µs or two
constexpr std::int64_t kLengthAtMost = 40'000;

std::int64_t Residue(std::int64_t time, std::int64_t period) {
  const std::int64_t r = time % period;
  return r < 0 ? r + period : r;
}

// The minimal move later that takes an edge in danger out of it.
std::int64_t ShiftOutOfDanger(const TickForecast& forecast, std::int64_t edge) {
  const std::int64_t r = Residue(edge - forecast.phase, forecast.period);
  const std::int64_t shift =
      r <= forecast.length ? forecast.length - r + 1 : forecast.period - r + forecast.length + 1;
  return (shift + kStretchStep - 1) / kStretchStep * kStretchStep;
}

}  // namespace

bool InDanger(const TickForecast& forecast, std::int64_t edge) {
  if (forecast.period == 0) return false;
  const std::int64_t r = Residue(edge - forecast.phase, forecast.period);
  return r <= forecast.length || forecast.period - r <= kDangerAfterEdge;
}

std::int64_t PlanStretch(const TickForecast& forecast, std::int64_t zeroEnd, std::int64_t oneHalf,
                         int oneHalves, std::int64_t most) {
  if (forecast.period == 0) return 0;
  std::int64_t best = 0;
  int fewest = std::numeric_limits<int>::max();
  for (std::int64_t stretch = 0; stretch <= most;) {
    int endangered = 0;
    std::int64_t shift = kStretchStep;
    for (int k = 0; k <= oneHalves; ++k) {
      const std::int64_t edge = zeroEnd + stretch + k * oneHalf;
      if (!InDanger(forecast, edge)) continue;
      if (endangered++ == 0) shift = ShiftOutOfDanger(forecast, edge);
    }
    if (endangered == 0) return stretch;
    if (endangered < fewest) {
      fewest = endangered;
      best = stretch;
    }
    // Every stretch short of `shift` leaves that edge in danger.
    stretch += shift;
  }
  return best;
}

TickForecast TickLearner::Forecast(std::int64_t now) {
  constexpr std::int64_t kRecheck = 50'000'000;
  if (noted_ != forecastAt_ || now - forecastTime_ > kRecheck) {
    forecast_ = Work(now);
    forecastAt_ = noted_;
    forecastTime_ = now;
  }
  return forecast_;
}

// For each possible period, the 40-µs window (two bins) of the period that
// holds the most gaps. A period whose window holds nearly all the gaps of
// the best one is taken over a shorter one, since a tick of 4 ms also lines
// up every 1 ms. Phase: the mean start of the window's gaps; length: the
// upper quarter of their lengths.
TickForecast TickLearner::Work(std::int64_t now) const {
  const std::size_t kept = std::min(noted_, kKept);
  std::array<std::int64_t, kKept> starts{};
  std::array<std::int64_t, kKept> lengths{};
  std::size_t fresh = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    if (now - gaps_[i].start > kMemory) continue;
    starts[fresh] = gaps_[i].start;
    lengths[fresh++] = gaps_[i].length;
  }
  if (fresh < kTicksAtLeast) return {};

  struct Fit {
    std::int64_t period = 0;
    std::size_t firstBin = 0;
    std::size_t count = 0;
  };
  std::array<Fit, kTickPeriods.size()> fits{};
  std::size_t mostCount = 0;
  for (std::size_t p = 0; p < kTickPeriods.size(); ++p) {
    const std::int64_t period = kTickPeriods[p];
    const auto bins = static_cast<std::size_t>((period + kBin - 1) / kBin);
    std::array<std::uint8_t, kMostBins> counts{};
    for (std::size_t i = 0; i < fresh; ++i)
      ++counts[static_cast<std::size_t>(Residue(starts[i], period) / kBin)];
    Fit fit{period, 0, 0};
    for (std::size_t b = 0; b < bins; ++b) {
      const std::size_t inWindow = counts[b] + counts[(b + 1) % bins];
      if (inWindow > fit.count) fit = {period, b, inWindow};
    }
    fits[p] = fit;
    mostCount = std::max(mostCount, fit.count);
  }
  // Chance lines up a few gaps of a load that has no period; a tick worth
  // dodging makes a good share of all of them.
  if (mostCount < std::max(kTicksAtLeast, fresh / 4)) return {};
  Fit chosen;
  for (const Fit& fit : fits) {
    if (fit.count * 10 >= mostCount * 9) chosen = fit;
  }

  const std::int64_t windowStart = static_cast<std::int64_t>(chosen.firstBin) * kBin;
  std::int64_t sum = 0;
  std::array<std::int64_t, kKept> inside{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < fresh; ++i) {
    std::int64_t r = Residue(starts[i], chosen.period);
    if (r < windowStart) r += chosen.period;  // the window wraps round the period
    if (r - windowStart >= 2 * kBin) continue;
    sum += r;
    inside[n++] = lengths[i];
  }
  std::sort(inside.begin(), inside.begin() + static_cast<std::ptrdiff_t>(n));
  const std::int64_t upperQuarter = inside[n * 3 / 4];
  return {chosen.period, sum / static_cast<std::int64_t>(n),
          std::min(upperQuarter + kLengthSlack, kLengthAtMost)};
}

}  // namespace track
