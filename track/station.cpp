// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/station.h"

#include "track/signal/clocked_track_signal.h"
#include "track/signal/counted_track_signal.h"

namespace track {
namespace {

std::unique_ptr<Trace> OpenTrace(const TrackOptions& options, RefuseTrace refuseTrace) {
  if (!options.trace) return nullptr;
  refuseTrace(*options.trace);
  const TraceTimes times =
      options.port.serialLine() ? TraceTimes::kComputedFromRate : TraceTimes::kMeasured;
  return std::make_unique<Trace>(*options.trace, Trace::kDefaultCapacity, Trace::kDefaultDrainEvery,
                                 options.ack.has_value(), times);
}

std::unique_ptr<Signal> MakeParallelSignal(SignalTiming timing, TrackPort& port) {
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
      virtualSerial_(chosen.virtualSerial),
      serialPort_(chosen.serialPort),
      port_(std::move(chosen.driver), OpenTrace(options, refuseTrace)),
      answerLimits_(options.answerLimits),
      stop_(port_, ends.brokenPipe),
      crashOrExit_(port_, ends.onExit) {
  if (serialPort_ != nullptr) {
    auto signal = std::make_unique<serial::SerialTrackSignal>(port_, *serialPort_);
    serialSignal_ = signal.get();
    signal_ = std::move(signal);
  } else {
    signal_ = MakeParallelSignal(options.timing, port_);
  }
  if (!options.ack) return;
  if (serialSignal_ != nullptr) {
    auto listening = std::make_unique<serial::SerialListening>(port_, *serialSignal_,
                                                               serialPort_->device(), *options.ack);
    serialListening_ = listening.get();
    listening_ = std::move(listening);
  } else {
    listening_ = std::make_unique<TrackListening>(port_, *signal_, *options.ack);
  }
}

std::optional<std::string> Station::OpenSerialLine(std::function<void(const std::string&)> show) {
  if (serialPort_ == nullptr) return std::nullopt;
  port_.EnsureOpen();
  if (serialListening_ != nullptr) serialListening_->OnNotice(std::move(show));
  return serialPort_->rateNote();
}

const VirtualDecoder* Station::virtualDecoder() {
  if (virtualPort_ != nullptr) return &virtualPort_->decoder();
  if (virtualSerial_ != nullptr) return &virtualSerial_->decoder();
  return nullptr;
}

}  // namespace track
