// SPDX-License-Identifier: GPL-3.0-or-later
// Operation mode through the real bit layer onto the virtual port, its trace
// read back into bits and packets by what was sent: the packets the loop
// asks for are the ones on the wire, framed and spaced as they should be.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "operation/operation_mode.h"
#include "tests/support/recorded_window.h"
#include "tests/support/scripted_key_state.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace operation_testing {
namespace {

using testing_support::SentTrack;

// A count that gives halves of tens of microseconds on machines of these
// days, well above the noise of a write, so one and zero halves stay apart.
constexpr double kQ1 = 1500;

SentTrack DriveOnTheWire(testing_support::ScriptedKeyState& keys) {
  testing_support::TempFolder folder;
  const store::DataFolder files(folder.path());
  files.WriteAddressCells({0, 0, 0, 0, 0, 0, 1, 1});
  files.WriteDelayCount(static_cast<std::int64_t>(kQ1));
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "trace.vcd"));
    track::CountedTrackSignal signal(port);
    testing_support::RecordedWindow window;
    operation::RunOperationMode(window, signal, keys, files);
  }
  return testing_support::ReadSentTrack(folder / "trace.vcd");
}

TEST(OperationModeOnTheWire, EscapeHeldAtTheStartSendsOneGapAndOneSpeedPacketThenCuts) {
  testing_support::ScriptedKeyState keys;
  keys.Hold(operation::kKeyEscape);
  const SentTrack track = DriveOnTheWire(keys);
  ASSERT_EQ(track.packets.size(), 1u);
  EXPECT_EQ(track.packets[0].Text(), "00000011 01100000 01100011");
  EXPECT_EQ(track.packets[0].preamble, 18);
  EXPECT_EQ(track.packets[0].zerosBefore, 30);
  EXPECT_EQ(track.lastLevels, "00");
}

// Whether the track holds the burst as it was sent: the first speed packet,
// 100 function packets back to back, then the next pass's gap and speed
// packet. Empty when it does; else what differs.
std::string BurstDiffers(const SentTrack& track) {
  int damaged = 0;
  const auto runs = testing_support::RunsOf(track.packets, &damaged);
  if (damaged != 0) return std::to_string(damaged) + " packets damaged";
  if (runs.size() != 3 || track.packets.size() < 102) return std::to_string(runs.size()) + " runs";
  if (runs[0].text != "00000011 01100000 01100011") return "first run " + runs[0].text;
  if (runs[1].text != "00000011 10010000 10010011") return "burst " + runs[1].text;
  if (runs[1].count != 100) return std::to_string(runs[1].count) + " packets in the burst";
  if (runs[2].text != runs[0].text) return "last run " + runs[2].text;
  for (std::size_t i = 2; i <= 100; ++i) {
    if (track.packets[i].zerosBefore != 0) return "packet " + std::to_string(i) + " after a gap";
  }
  if (track.packets[101].zerosBefore != 30) return "no gap of 30 after the burst";
  if (track.lastLevels != "00") return "last levels " + track.lastLevels;
  return {};
}

// The counted waits run in real time, so the machine can stretch a half
// past twice its length while it has the processor elsewhere: on a machine
// of 4 ms ticks about one burst in five meets such a stretch. A run it
// spoilt that way is driven again after a pause, since a busy stretch of
// the machine often lasts a while; six times at most.
TEST(OperationModeOnTheWire, AFunctionBurstIsOneHundredPacketsBackToBack) {
  constexpr int kAttempts = 6;
  std::string differs;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    testing_support::ScriptedKeyState keys;
    keys.Tap(operation::kKeyO);
    keys.Hold(operation::kKeyEscape);
    differs = BurstDiffers(DriveOnTheWire(keys));
    if (differs.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_EQ(differs, "") << "in each of " << kAttempts << " runs";
}

}  // namespace
}  // namespace operation_testing
