// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/driving_run.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bench/null_window.h"
#include "bench/pty_line.h"
#include "operation/operation_mode.h"
#include "store/data_files.h"
#include "system/command_words.h"
#include "tests/track/serial/wire_reading.h"
#include "track/decode/decode.h"
#include "track/station.h"
#include "track/track_options.h"
#include "track/virtual/virtual_serial_adapter.h"

namespace bench {
namespace {

constexpr double kNanosecondsPerMillisecond = 1e6;
// Room for every byte a run puts on the wire, twice over: 17,241 baud is
// 1,724 bytes a second.
constexpr std::size_t kPtyRoomASecond = 2 * 1725;
// Room for every pass's samples: a pass of operation mode lasts 10 ms or more.
constexpr std::size_t kPassesASecond = 200;

track::TrackOptions ReadTrackOptions(const std::vector<std::string>& given) {
  const std::vector<std::string_view> views(given.begin(), given.end());
  sys::CommandWords words(views);
  track::TrackOptionReader reader;
  while (!words.Done()) {
    const std::string_view word = words.Take();
    if (!reader.Read(words)) throw std::runtime_error("no track option: " + std::string(word));
  }
  return reader.Finish();
}

std::vector<std::string> OptionsFor(Output output, const PtyLine* pty) {
  switch (output) {
    case Output::kParallel: return {"--virtual"};
    case Output::kVirtualSerial: return {"--virtual-serial"};
    case Output::kPty: return {"--port", "serial:" + pty->slaveName(), "--power", "none"};
  }
  return {};
}

Share ShareOf(const std::vector<track::decode::Packet>& packets) {
  Share share{0, static_cast<int>(packets.size())};
  for (const auto& packet : packets) share.good += packet.ok() ? 1 : 0;
  return share;
}

Share FramedAgain(const std::vector<std::uint8_t>& bytes) {
  testing_support::WireReading reading;
  reading.Play(bytes);
  reading.End();
  return ShareOf(reading.packets());
}

}  // namespace

DrivingFigures Drive(Output output, bool traced, std::int64_t seconds, unsigned seed) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("serial_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const store::DataFolder files(folder);
  files.WriteAddressCells({0, 0, 0, 0, 0, 0, 1, 1});
  const auto traceFile = folder / "run.vcd";

  std::optional<PtyLine> pty;
  if (output == Output::kPty) pty.emplace(static_cast<std::size_t>(seconds) * kPtyRoomASecond);
  std::vector<std::string> words = OptionsFor(output, pty ? &*pty : nullptr);
  if (traced) words.insert(words.end(), {"--trace", traceFile.string()});

  DrivingFigures figures;
  std::vector<double> writerQueue;
  std::vector<double> fifoQueue;
  writerQueue.reserve(static_cast<std::size_t>(seconds) * kPassesASecond);
  fifoQueue.reserve(writerQueue.capacity());
  std::vector<std::int64_t> presses;
  std::int64_t origin = 0;
  {
    track::Station station(ReadTrackOptions(words), track::StationEnds{},
                           store::RefuseTraceOverDataFile);
    track::serial::SerialTrackSignal* const serial = station.serialSignal();
    auto* const adapter =
        station.serialPort() == nullptr
            ? nullptr
            : dynamic_cast<track::VirtualSerialAdapter*>(&station.serialPort()->device());
    TimedPresses keys(seconds * 1'000'000'000, seed, [&](std::int64_t now) {
      if (serial != nullptr) {
        writerQueue.push_back(static_cast<double>(serial->WireEnd() - now) /
                              kNanosecondsPerMillisecond);
      }
      if (adapter != nullptr) {
        fifoQueue.push_back(static_cast<double>(adapter->wireEnd() - now) /
                            kNanosecondsPerMillisecond);
        figures.fifoMostBytes = std::max(figures.fifoMostBytes, adapter->queued());
      }
    });
    NullWindow window;
    if (pty) pty->StartReading();
    // The trace counts its times from its first entry: this write of the
    // test level, with the track unpowered, which opens the port.
    station.port().WriteLines(track::kTestLevel);
    origin = sys::MonotonicClock{}.Now();
    operation::RunOperationMode(window, station.signal(), keys, files);

    figures.usage = keys.usage();
    figures.policy = keys.policy();
    presses = keys.presses();
    figures.presses = presses.size();
    figures.underruns = station.signal().underruns();
    figures.spoilt = station.signal().spoiltPackets();
    if (serial != nullptr) {
      figures.longestLate = serial->longestLate();
      figures.queuedAtLeast = serial->queuedAtLeast();
    }
    if (const track::VirtualDecoder* decoder = station.virtualDecoder()) {
      figures.decoder = {decoder->goodPackets(), decoder->goodPackets() + decoder->badPackets()};
    }
    if (station.serialPort() != nullptr) {
      figures.rateNote = station.serialPort()->rateNote();
      figures.portName = station.serialPort()->Name();
    }
    if (traced) station.port().trace()->WriteOut();
    station.port().Release();
  }
  if (pty) {
    figures.ptyBytes = FramedAgain(pty->StopReading());
    figures.ptyOverflow = pty->overflow();
  }
  if (traced) {
    const auto packets = track::decode::DecodePacketsOfFile(traceFile);
    figures.trace = ShareOf(packets);
    for (std::int64_t& press : presses) press -= origin;
    figures.delays = FindPressDelays(packets, presses);
  }
  figures.writerQueue = Sample(std::move(writerQueue));
  figures.fifoQueue = Sample(std::move(fifoQueue));
  std::filesystem::remove_all(folder);
  return figures;
}

}  // namespace bench
