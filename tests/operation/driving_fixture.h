// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/journal.h"
#include "tests/support/recorded_signal.h"
#include "tests/support/recorded_window.h"
#include "tests/support/scripted_key_state.h"
#include "tests/support/temp_folder.h"

namespace operation_testing {

using testing_support::SignalEvent;

// The cells as the track sees them: a one-bit for every cell that is not 0.
std::string TrackBits(const dcc::BitCells& cells);

// Events as readable lines ("gap 30", "packet 18 ..."), for comparisons
// that print well when they fail.
std::vector<std::string> Described(const std::vector<SignalEvent>& events);

// Which speed cells went out, run by run: ("01100000", 31) is 31 speed
// packets in a row with those cells.
using CellRuns = std::vector<std::pair<std::string, long>>;

// One run of operation mode against recorders, in a working folder of its
// own holding freq.txt (2300) and loco1.txt (address 3). The keys are played
// from a script keyed by speed packets: an action set for packet n runs once
// packet n has gone out, before the keys of that pass are polled.
class DrivingTest : public ::testing::Test {
 protected:
  DrivingTest();

  void WriteAddress(const dcc::BitCells& cells);
  void AfterSpeedPacket(long packet, std::function<void()> action);
  // Escape held from the given packet on (0: from the start).
  void EscapeFrom(long packet);
  void Run();

  std::vector<SignalEvent> SpeedPackets() const;
  std::vector<SignalEvent> FunctionPackets() const;
  CellRuns SpeedCellRuns() const;
  // The speed lines printed, in order: "vitesse = 0", "vitesse = 1", ...
  std::vector<std::string> SpeedLines() const;
  // The calls made to the window, in order, that begin with `prefix`
  // ("function F0", "print vitesse").
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  testing_support::TempFolder folder;
  testing_support::WorkingDirectory workingDirectory{folder.path()};
  testing_support::Journal journal;
  testing_support::RecordedSignal signal{&journal};
  testing_support::RecordedWindow window{&journal};
  testing_support::ScriptedKeyState keys;
  long speedPackets = 0;

 private:
  std::multimap<long, std::function<void()>> script_;
};

}  // namespace operation_testing
