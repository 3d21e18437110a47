// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/station.h"

#include "app/operations.h"
#include "track/signal/clocked_track_signal.h"
#include "track/signal/track_signal.h"

namespace app {
namespace {

track::ChosenPort DriverFor(const Options& options) {
  return track::MakePort(options.port, options.ack.value_or(track::AckLine{}));
}

std::unique_ptr<track::Signal> MakeSignal(Options::Timing timing, track::TrackPort& port) {
  if (timing == Options::Timing::kCount) return std::make_unique<track::TrackSignal>(port);
  return std::make_unique<track::ClockedTrackSignal>(port);
}

}  // namespace

Station::Station(const Options& options, std::unique_ptr<track::Trace> trace)
    : Station(DriverFor(options), options, std::move(trace)) {}

Station::Station(track::ChosenPort chosen, const Options& options,
                 std::unique_ptr<track::Trace> trace)
    : virtualPort_(chosen.virtualPort),
      port_(std::move(chosen.driver), std::move(trace)),
      signal_(MakeSignal(options.timing, port_)),
      answerLimits_(options.answerLimits) {
  if (options.ack) listening_.emplace(port_, *signal_, *options.ack);
}

window::Operations Station::Operations(const store::DataFolder& folder) {
  window::Operations operations =
      MakeOperations(port_, *signal_, folder, listening_ ? &*listening_ : nullptr, answerLimits_);
  if (virtualPort_ != nullptr) {
    operations.virtualLocomotive = [port = virtualPort_] { return port->decoder().Describe(); };
  }
  return operations;
}

}  // namespace app
