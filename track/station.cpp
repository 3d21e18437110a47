// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/station.h"

#include "track/signal/clocked_track_signal.h"
#include "track/signal/counted_track_signal.h"

namespace track {
namespace {

std::unique_ptr<Trace> OpenTrace(const TrackOptions& options, RefuseTrace refuseTrace) {
  if (!options.trace) return nullptr;
  refuseTrace(*options.trace);
  return std::make_unique<Trace>(*options.trace, Trace::kDefaultCapacity, Trace::kDefaultDrainEvery,
                                 options.ack.has_value());
}

std::unique_ptr<Signal> MakeSignal(SignalTiming timing, TrackPort& port) {
  if (timing == SignalTiming::kCount) return std::make_unique<CountedTrackSignal>(port);
  return std::make_unique<ClockedTrackSignal>(port);
}

}  // namespace

Station::Station(const TrackOptions& options, const StationEnds& ends, RefuseTrace refuseTrace)
    : Station(MakePort(options.port, options.ack.value_or(AckLine{})), options, ends, refuseTrace) {
}

Station::Station(ChosenPort chosen, const TrackOptions& options, const StationEnds& ends,
                 RefuseTrace refuseTrace)
    : virtualPort_(chosen.virtualPort),
      port_(std::move(chosen.driver), OpenTrace(options, refuseTrace)),
      signal_(MakeSignal(options.timing, port_)),
      answerLimits_(options.answerLimits),
      stop_(port_, ends.brokenPipe),
      crashOrExit_(port_, ends.onExit) {
  if (options.ack) listening_.emplace(port_, *signal_, *options.ack);
}

}  // namespace track
