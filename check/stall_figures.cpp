// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/stall_figures.h"

#include <algorithm>

namespace check {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;

class Tally {
 public:
  explicit Tally(StallFigures& figures) : figures_(figures) {}

  void Count(const track::Stall& stall, const track::StallForecast& forecast) {
    figures_.longest = std::max(figures_.longest, stall.length);
    if (stall.length >= kTakenAway) ++figures_.takenAway;
    if (stall.length < kMaySpoilABit || forecast.Endangers(stall.start)) return;
    ++figures_.others;
    figures_.longestOther = std::max(figures_.longestOther, stall.length);
  }

 private:
  StallFigures& figures_;
};

}  // namespace

double StallFigures::OthersPerSecond() const {
  if (duration <= 0) return 0;
  return static_cast<double>(others) * kNanosecondsPerSecond / static_cast<double>(duration);
}

StallFigures FigureStalls(const track::StallProfile& profile) {
  StallFigures figures;
  figures.duration = profile.duration;
  figures.stalls = profile.stalls.size();
  Tally tally(figures);
  track::StallLearner learner;
  learner.Restart(0);
  std::size_t unjudged = 0;  // the first stall not counted yet
  for (std::size_t i = 0; i < profile.stalls.size(); ++i) {
    const track::Stall& stall = profile.stalls[i];
    learner.Forecast(stall.start);
    if (!learner.tight().empty()) {
      for (; unjudged <= i; ++unjudged) tally.Count(profile.stalls[unjudged], learner.tight());
    }
    if (stall.length > track::StallLearner::kGapAtLeast) learner.Note(stall.start, stall.length);
  }
  learner.Forecast(profile.duration);
  for (; unjudged < profile.stalls.size(); ++unjudged)
    tally.Count(profile.stalls[unjudged], learner.tight());
  figures.sources = learner.Sources();
  return figures;
}

}  // namespace check
