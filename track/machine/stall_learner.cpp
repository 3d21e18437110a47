// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_learner.h"

#include <algorithm>

namespace track {
namespace {

// Cycles learnt before anything is forecast, and the share of the cycles
// learnt in which a place must hold a stall to count as a source.
constexpr std::size_t kCyclesAtLeast = 10;
constexpr std::size_t kSharePercent = 30;

// An edge just before a stall starts is held up too: its write takes
// about a µs on a real port.
constexpr std::int64_t kHeldBeforeStart = 1'000;

// A stall longer than this is the scheduler giving the processor to
// another program, which may happen at a tick but is no part of it: no plan
// dodges it, and a window that long would leave no room for a packet.
constexpr std::int64_t kLongestDodged = 500'000;

// Room left after a window's long stall, for those a little longer still,
// in the forecast a packet is planned by first.
constexpr std::int64_t kMargin = 15'000;

std::int64_t Residue(std::int64_t time, std::int64_t period) {
  const std::int64_t r = time % period;
  return r < 0 ? r + period : r;
}

// The value at `percent` of a range, which is reordered.
std::int64_t Percentile(std::int64_t* first, std::size_t size, std::size_t percent) {
  if (size == 0) return 0;
  auto* const at = first + std::min(size - 1, size * percent / 100);
  std::nth_element(first, at, first + size);
  return *at;
}

}  // namespace

void StallLearner::Restart(std::int64_t now) {
  if (watchCount_ == watches_.size()) {
    std::move(watches_.begin() + 1, watches_.end(), watches_.begin());
    --watchCount_;
  }
  watches_[watchCount_++] = {now, now};
  workedAt_ = now - kRework;
  forecast_ = {};
  tight_ = {};
  placeCount_ = 0;
}

const StallForecast& StallLearner::Forecast(std::int64_t now) {
  if (watchCount_ > 0) watches_[watchCount_ - 1].to = now;
  if (now - workedAt_ >= kRework) Work(now);
  return forecast_;
}

bool StallLearner::Learnt() const {
  if (watchCount_ == 0) return false;
  const std::int64_t now = watches_[watchCount_ - 1].to;
  return WatchedSince(now - kMemory) >= static_cast<std::int64_t>(kCyclesAtLeast) * kStallCycle;
}

std::int64_t StallLearner::WatchedSince(std::int64_t since) const {
  std::int64_t watched = 0;
  for (std::size_t i = 0; i < watchCount_; ++i)
    watched += std::max<std::int64_t>(0, watches_[i].to - std::max(watches_[i].from, since));
  return watched;
}

void StallLearner::Work(std::int64_t now) {
  workedAt_ = now;
  const std::int64_t since = now - kMemory;
  const auto cycles = static_cast<std::size_t>(WatchedSince(since) / kStallCycle);
  placeCount_ = 0;
  forecast_ = {};
  tight_ = {};
  if (cycles < kCyclesAtLeast) return;
  FindPlaces(since, cycles);
  Gather(since);
  MakeWindows();
}

// The gaps of the memory folded into the cycle, 10 µs a bin. Stalls that
// keep no period fall anywhere, a few in every bin; a place is a run of
// bins that stand out from them (one bin that does not is allowed inside),
// holding stalls, over what they would, in enough of the cycles.
void StallLearner::FindPlaces(std::int64_t since, std::size_t cycles) {
  counts_.fill(0);
  const std::size_t kept = std::min(noted_, kKept);
  std::size_t total = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const Stall& gap = gaps_[i];
    if (gap.start < since) continue;
    auto& count = counts_[static_cast<std::size_t>(Residue(gap.start, kStallCycle) / kBin)];
    if (count < UINT16_MAX) ++count;
    ++total;
  }
  const double background = static_cast<double>(total) / kBins;
  auto standsOut = [&](std::size_t bin) {
    return bin < kBins && counts_[bin] >= 2 + 2 * background;
  };
  CountMissed(since);
  std::size_t bin = 0;
  while (bin < kBins && placeCount_ < places_.size()) {
    if (!standsOut(bin)) {
      ++bin;
      continue;
    }
    const std::size_t first = bin;
    std::size_t last = bin;
    double hits = 0;
    while (standsOut(bin) || standsOut(bin + 1)) {
      hits += counts_[bin] - background;
      if (standsOut(bin)) last = bin;
      ++bin;
    }
    // Judged on the cycles in which the signal watched the whole place.
    const std::size_t missed =
        *std::max_element(missed_.begin() + static_cast<std::ptrdiff_t>(first),
                          missed_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    const std::size_t watched = cycles > missed ? cycles - missed : 0;
    const double wanted = std::max(3.0, static_cast<double>(watched * kSharePercent) / 100);
    if (hits >= wanted) {
      Place& place = places_[placeCount_++];
      place.firstBin = first;
      place.lastBin = last;
      place.members = 0;
    }
  }
}

// How many times each bin of the cycle fell in a sleep of the memory.
void StallLearner::CountMissed(std::int64_t since) {
  missed_.fill(0);
  const std::size_t kept = std::min(unwatchedCount_, kKeptSleeps);
  for (std::size_t i = 0; i < kept; ++i) {
    const Stall& sleep = unwatched_[i];
    if (sleep.start < since) continue;
    const auto first = static_cast<std::size_t>(Residue(sleep.start, kStallCycle) / kBin);
    const auto bins =
        static_cast<std::size_t>(std::min<std::int64_t>(sleep.length / kBin + 1, kBins));
    for (std::size_t b = 0; b < bins; ++b) {
      auto& missed = missed_[(first + b) % kBins];
      if (missed < UINT16_MAX) ++missed;
    }
  }
}

// Each place's own stalls: where in the cycle they start, and how long
// they last.
void StallLearner::Gather(std::int64_t since) {
  std::array<std::int8_t, kBins> placeOf;
  placeOf.fill(-1);
  for (std::size_t p = 0; p < placeCount_; ++p) {
    for (std::size_t b = places_[p].firstBin; b <= places_[p].lastBin; ++b)
      placeOf[b] = static_cast<std::int8_t>(p);
  }
  const std::size_t kept = std::min(noted_, kKept);
  for (std::size_t i = 0; i < kept; ++i) {
    const Stall& gap = gaps_[i];
    if (gap.start < since || gap.length > kLongestDodged) continue;
    const std::int64_t offset = Residue(gap.start, kStallCycle);
    const std::int8_t p = placeOf[static_cast<std::size_t>(offset / kBin)];
    if (p < 0) continue;
    Place& place = places_[static_cast<std::size_t>(p)];
    if (place.members == kMostMembers) continue;
    place.offsets[place.members] = offset;
    place.lengths[place.members++] = gap.length;
  }
}

// A place's window: from just before its earliest starts to the end of a
// long stall from its latest, and a margin, leaving out the fiftieth of the
// starts at each side that wander.
void StallLearner::MakeWindows() {
  for (std::size_t p = 0; p < placeCount_; ++p) {
    Place& place = places_[p];
    const std::int64_t earliest = Percentile(place.offsets.data(), place.members, 2);
    const std::int64_t latest = Percentile(place.offsets.data(), place.members, 98);
    place.middle = Percentile(place.offsets.data(), place.members, 50);
    place.medianLength = Percentile(place.lengths.data(), place.members, 50);
    place.longLength = Percentile(place.lengths.data(), place.members, 90);
    forecast_.Add({earliest - kHeldBeforeStart, latest + place.longLength + kMargin});
    tight_.Add({earliest - kHeldBeforeStart, latest + place.longLength});
  }
}

std::vector<StallSource> StallLearner::Sources() const {
  constexpr std::array<std::int64_t, 7> kPeriods{1'000'000, 2'000'000, 2'500'000, 3'333'333,
                                                 4'000'000, 5'000'000, 10'000'000};
  constexpr std::int64_t kNear = 50'000;
  std::vector<StallSource> sources;
  std::vector<bool> taken(placeCount_, false);
  auto placeNear = [&](std::int64_t offset) -> std::ptrdiff_t {
    for (std::size_t q = 0; q < placeCount_; ++q) {
      const std::int64_t apart = Residue(places_[q].middle - offset, kStallCycle);
      if (!taken[q] && std::min(apart, kStallCycle - apart) <= kNear)
        return static_cast<std::ptrdiff_t>(q);
    }
    return -1;
  };
  for (const std::int64_t period : kPeriods) {
    const auto repeats = static_cast<std::size_t>((kStallCycle + period / 2) / period);
    for (std::size_t p = 0; p < placeCount_; ++p) {
      if (taken[p]) continue;
      std::vector<std::size_t> members{p};
      taken[p] = true;
      for (std::size_t k = 1; k < repeats; ++k) {
        const auto q = placeNear(places_[p].middle + static_cast<std::int64_t>(k) * period);
        if (q < 0) break;
        members.push_back(static_cast<std::size_t>(q));
        taken[static_cast<std::size_t>(q)] = true;
      }
      if (members.size() < repeats) {
        for (std::size_t i = 1; i < members.size(); ++i) taken[members[i]] = false;
        taken[p] = false;
        continue;
      }
      std::vector<std::int64_t> medians, longs;
      for (const std::size_t m : members) {
        medians.push_back(places_[m].medianLength);
        longs.push_back(places_[m].longLength);
      }
      sources.push_back({period, Residue(places_[p].middle, period),
                         Percentile(medians.data(), medians.size(), 50),
                         Percentile(longs.data(), longs.size(), 50)});
    }
  }
  for (std::size_t p = 0; p < placeCount_; ++p) {
    if (!taken[p]) {
      sources.push_back(
          {kStallCycle, places_[p].middle, places_[p].medianLength, places_[p].longLength});
    }
  }
  return sources;
}

}  // namespace track
