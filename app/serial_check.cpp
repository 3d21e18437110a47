// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/serial_check.h"

#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>

#include "app/display_watch.h"
#include "app/program.h"
#include "check/machine_report.h"
#include "check/serial_report.h"
#include "dcc/preambles.h"
#include "store/data_files.h"
#include "system/after_colon.h"
#include "system/monotonic_clock.h"
#include "track/station.h"

namespace app {
namespace {

constexpr dcc::BitCells kAllOnes{1, 1, 1, 1, 1, 1, 1, 1};
constexpr dcc::BitCells kAllZeros{};
// The idle packet: 0xFF, 0x00, and its error byte 0xFF.
constexpr std::array<dcc::BitCells, 3> kIdlePacket{kAllOnes, kAllZeros, kAllOnes};

// Streams idle packets for `seconds`, the track unpowered, then lets the
// line go: the power line never goes on.
check::SerialLineFigures Measure(track::Station& station, int seconds) {
  track::serial::SerialTrackSignal& signal = *station.serialSignal();
  check::SerialLineFigures figures;
  figures.device = station.serialPort()->Name();
  figures.margin = track::serial::kQueuedAtLeast;
  station.port().EnsureOpen();
  figures.rateNote = station.serialPort()->rateNote();
  std::cerr << "quendra : mesure de la ligne série pendant " << seconds << " s, la voie coupée…\n";
  signal.KeepTrackOff(true);
  signal.Start({});
  const sys::MonotonicClock clock;
  const std::int64_t start = clock.Now();
  const std::int64_t end = start + std::int64_t{seconds} * 1000 * track::kMillisecond;
  while (clock.Now() < end) {
    signal.SendPacket(dcc::kPreambleBits, kIdlePacket);
    ++figures.packets;
  }
  signal.WriteLines(track::kPowerOff);
  figures.duration = clock.Now() - start;
  figures.longestLate = signal.longestLate();
  figures.underruns = signal.underruns();
  station.port().Release();
  return figures;
}

}  // namespace

int RunSerialLineCheck(const CheckOptions& options, const track::TrackOptions& track) {
  check::SerialLineFigures figures;
  try {
    track::Station station(track, track::StationEnds{ExplainUnplannedExit},
                           store::RefuseTraceOverDataFile);
    figures = Measure(station, options.seconds);
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
    return kExitRefused;
  }
  std::cout << (options.json ? check::SerialLineJson(figures) : check::SerialLineText(figures));
  return check::ExitStatus(check::JudgeSerialLine(figures));
}

}  // namespace app
