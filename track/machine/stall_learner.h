// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The machine room (track/machine/): what the signal learns and takes of the
// PC it runs on: the stalls a spinning thread meets, recorded, profiled and
// learned into a forecast (here), the real-time priority and the processor,
// and locked memory. It knows nothing of the port or of DCC: only time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "track/machine/stall_forecast.h"
#include "track/machine/stall_profile.h"

namespace track {

// A periodic source of stalls, for a report: one every `period` at `phase`
// (mod the period, ns), with the median and the 90th percentile of its
// lengths.
struct StallSource {
  std::int64_t period = 0;
  std::int64_t phase = 0;
  std::int64_t medianLength = 0;
  std::int64_t longLength = 0;  // 90th percentile
};

// Learns every periodic source of stalls from the gaps the signal sees
// while it spins. The starts of the last two seconds are folded into one
// 20 ms cycle: a place in the cycle that holds a stall in a good share of
// the cycles is a source, whatever its period, and its window spans the
// starts seen there and the 90th percentile of their lengths. It keeps
// learning, so a source that drifts is followed and one that stops is
// forgotten.
//
// Note is on the timing path: a store in a ring, nothing more. The forecast
// is worked out at most every 100 ms, when asked for, inside a zero half.
class StallLearner {
 public:
  // A shorter jump holds an edge up too little to spoil a bit.
  static constexpr std::int64_t kGapAtLeast = 4'000;
  static constexpr std::size_t kKept = 8'192;

  void Note(std::int64_t start, std::int64_t length) {
    Stall& last = gaps_[(noted_ + kKept - 1) % kKept];
    // A stall the clock saw as two jumps, one reading apart, is one.
    if (noted_ > 0 && start - (last.start + last.length) < kOneStall) {
      last.length = start + length - last.start;
      return;
    }
    gaps_[noted_ % kKept] = {start, length};
    ++noted_;
  }

  // The signal slept from `from` to `to` and saw nothing then: the places
  // of the cycle it missed are judged on the cycles it watched them. Not
  // on the timing path: a store in a ring.
  void NoteUnwatched(std::int64_t from, std::int64_t to) {
    unwatched_[unwatchedCount_ % kKeptSleeps] = {from, to - from};
    ++unwatchedCount_;
  }

  // A run begins at `now`. What the runs before it saw still counts while
  // it is within the memory; the time between runs, when nothing spun and
  // nothing was seen, does not.
  void Restart(std::int64_t now);

  // The windows with a margin after each long stall, worked out again if
  // due; and the same without the margin, as last worked out, for where
  // the margin leaves no room (ticks every millisecond, one in a run of
  // ones, fit between its edges only without it).
  const StallForecast& Forecast(std::int64_t now);
  const StallForecast& tight() const { return tight_; }

  // Whether the memory holds enough watched time to forecast from, as of
  // the last forecast.
  bool Learnt() const;

  // The sources of the forecast last worked out, each with its period: the
  // places of the cycle that repeat at 1, 2, 2.5, 3.333, 4, 5 or 10 ms are
  // one source. Not for the timing path.
  std::vector<StallSource> Sources() const;

  static constexpr std::int64_t kMemory = 2'000'000'000;
  static constexpr std::int64_t kRework = 100'000'000;

 private:
  static constexpr std::int64_t kOneStall = 1'000;
  static constexpr std::int64_t kBin = 10'000;
  static constexpr std::size_t kBins = kStallCycle / kBin;
  static constexpr std::size_t kMostMembers = 512;

  // A place of the cycle where stalls come back.
  struct Place {
    std::size_t firstBin = 0;
    std::size_t lastBin = 0;
    std::size_t members = 0;
    std::array<std::int64_t, kMostMembers> offsets{};
    std::array<std::int64_t, kMostMembers> lengths{};
    std::int64_t middle = 0;
    std::int64_t medianLength = 0;
    std::int64_t longLength = 0;
  };

  void Work(std::int64_t now);
  void FindPlaces(std::int64_t since, std::size_t cycles);
  void CountMissed(std::int64_t since);
  void Gather(std::int64_t since);
  void MakeWindows();

  // A stretch of time during which the signal spun and saw the gaps.
  struct Watch {
    std::int64_t from = 0;
    std::int64_t to = 0;
  };
  std::int64_t WatchedSince(std::int64_t since) const;

  std::array<Stall, kKept> gaps_{};  // the stalls seen while spinning
  static constexpr std::size_t kKeptSleeps = 512;
  std::array<Stall, kKeptSleeps> unwatched_{};  // the sleeps, as stalls of nothing seen
  std::size_t unwatchedCount_ = 0;
  std::array<std::uint16_t, kBins> missed_{};  // cycles of the memory each bin went unwatched
  std::size_t noted_ = 0;
  std::array<Watch, 8> watches_{};  // the last of them under way
  std::size_t watchCount_ = 0;
  std::int64_t workedAt_ = -kRework;
  std::array<std::uint16_t, kBins> counts_{};
  std::array<Place, StallForecast::kMostWindows> places_{};
  std::size_t placeCount_ = 0;
  StallForecast forecast_;
  StallForecast tight_;
};

}  // namespace track
