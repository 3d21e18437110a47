// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/decode.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "system/file_error.h"
#include "track/decode/half_bits.h"
#include "track/decode/sample_period.h"
#include "track/decode/vcd_reader.h"

namespace track::decode {
namespace {

// Enough changes to see the sampling grid, few enough to hold.
constexpr std::size_t kGridSteps = 4096;

constexpr std::uint8_t kAckLine = 4;

// The pulses of the acknowledgement wire, told as they end.
class AckWire {
 public:
  explicit AckWire(DecodeListener& out) : out_(out) {}
  void OnStep(const LevelStep& step) {
    const bool active = (step.levels & kAckLine) != 0;
    if (active && !active_) start_ = step.time;
    if (!active && active_) out_.OnAck({start_, step.time});
    active_ = active;
  }

 private:
  DecodeListener& out_;
  bool active_ = false;
  Picoseconds start_ = 0;
};

[[noreturn]] void ThrowUnreadable(const std::string& source, const std::string& cause) {
  throw sys::FileError(source, 0, "Impossible de lire la trace " + source + " : " + cause + ".");
}

DecodeResult Run(VcdReader& reader, const std::string& source, const DecodeOptions& options,
                 DecodeListener& out) {
  if (!reader.Follow(options.signal, 0, "--signal"))
    ThrowUnreadable(source, "elle n'a pas de fil « " + options.signal + " »");
  DecodeResult result;
  result.powerWire = reader.Follow(options.power.value_or("D1"), 1, "--power");
  if (options.power && !result.powerWire) {
    ThrowUnreadable(source, "elle n'a pas de fil « " + *options.power + " »");
  }
  result.ackWire = reader.Follow(options.ack, 2);
  std::vector<LevelStep> early;
  early.reserve(kGridSteps);
  LevelStep step;
  bool more = true;
  while (early.size() < kGridSteps && (more = reader.Next(step))) early.push_back(step);

  result.samplePeriod = options.samplePeriod.value_or(EstimateSamplePeriod(early));
  const BitRules rules(result.samplePeriod);
  TimingStats stats(rules);
  PacketDecoder decoder(rules, out);
  HalfBitSplitter splitter(result.powerWire, {&decoder, &stats});
  AckWire ack(out);
  const auto take = [&](const LevelStep& next) {
    splitter.OnStep(next);
    ack.OnStep(next);
  };
  for (const auto& earlyStep : early) take(earlyStep);
  while (more && reader.Next(step)) take(step);
  result.end = reader.endTime();
  splitter.OnEnd(result.end);
  result.timing = stats.Summarize();
  return result;
}

class PacketCollector final : public DecodeListener {
 public:
  void OnPacket(const Packet& packet) override { packets.push_back(packet); }
  void OnPowerCut(const PowerCut&) override {}
  std::vector<Packet> packets;
};

class EventCollector final : public RunListener {
 public:
  void OnRun(const PacketRun& run) override { events.emplace_back(run); }
  void OnPowerCut(const PowerCut& cut) override { events.emplace_back(cut); }
  std::vector<TrackEvent> events;
};

}  // namespace

DecodeResult Decode(std::istream& in, const std::string& source, const DecodeOptions& options,
                    DecodeListener& out) {
  try {
    VcdReader reader(in);
    return Run(reader, source, options, out);
  } catch (const sys::FileError&) {
    throw;
  } catch (const std::runtime_error& error) {
    ThrowUnreadable(source, error.what());
  }
}

DecodeResult DecodeFile(const std::filesystem::path& file, const DecodeOptions& options,
                        DecodeListener& out) {
  const std::string source = sys::DescribeFile(file);
  std::ifstream in(file, std::ios::binary);
  std::error_code ignored;
  if (!in || std::filesystem::is_directory(file, ignored)) {
    const int error = in ? EISDIR : errno;
    sys::ThrowFromErrno<sys::FileError>(file.string(), "d'ouvrir la trace " + source, error);
  }
  return Decode(in, source, options, out);
}

std::vector<Packet> DecodePackets(std::istream& in, const DecodeOptions& options) {
  PacketCollector collector;
  Decode(in, "« flux »", options, collector);
  return std::move(collector.packets);
}

std::vector<Packet> DecodePacketsOfFile(const std::filesystem::path& file,
                                        const DecodeOptions& options) {
  PacketCollector collector;
  DecodeFile(file, options, collector);
  return std::move(collector.packets);
}

std::vector<TrackEvent> DecodeEvents(std::istream& in, const DecodeOptions& options) {
  EventCollector collector;
  RunGrouper grouper(collector);
  Decode(in, "« flux »", options, grouper);
  grouper.Finish();
  return std::move(collector.events);
}

std::vector<TrackEvent> DecodeEventsOfFile(const std::filesystem::path& file,
                                           const DecodeOptions& options) {
  EventCollector collector;
  RunGrouper grouper(collector);
  DecodeFile(file, options, grouper);
  grouper.Finish();
  return std::move(collector.events);
}

}  // namespace track::decode
