// Operation mode through the real bit layer onto the virtual port, its trace
// read back into bits and packets by what was sent: the packets the loop
// asks for are the ones on the wire, framed and spaced as they should be.

#include <gtest/gtest.h>

#include "operation/operation_mode.h"
#include "tests/support/scripted_key_state.h"
#include "tests/support/recorded_window.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "track/track_signal.h"
#include "track/virtual_port.h"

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
    track::TrackSignal signal(port);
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

TEST(OperationModeOnTheWire, AFunctionBurstIsOneHundredPacketsBackToBack) {
  testing_support::ScriptedKeyState keys;
  keys.Tap(operation::kKeyO);
  keys.Hold(operation::kKeyEscape);
  const SentTrack track = DriveOnTheWire(keys);
  int damaged = 0;
  const auto runs = testing_support::RunsOf(track.packets, &damaged);
  ASSERT_EQ(damaged, 0) << "a half stretched past twice its length by the machine";
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "00000011 01100000 01100011");
  EXPECT_EQ(runs[1].text, "00000011 10010000 10010011");
  EXPECT_EQ(runs[1].count, 100);
  EXPECT_EQ(runs[2].text, runs[0].text);
  for (std::size_t i = 2; i <= 100; ++i) {
    EXPECT_EQ(track.packets[i].zerosBefore, 0) << "packet " << i << " follows the one before directly";
  }
  EXPECT_EQ(track.packets[101].zerosBefore, 30) << "the next pass begins with its gap";
  EXPECT_EQ(track.lastLevels, "00");
}

}  // namespace
}  // namespace operation_testing
