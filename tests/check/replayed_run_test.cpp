// SPDX-License-Identifier: GPL-3.0-or-later
// The address programming replayed as the check forecasts it: the script's
// phases, from the script's own table.

#include "check/replay/replayed_run.h"

#include <gtest/gtest.h>

#include "programming/script.h"

namespace {

// The packets the script sends: every phase's count but the power cut's,
// which sends none.
int ScriptPackets() {
  int packets = 0;
  for (const programming::Phase& phase : programming::Script())
    if (phase.sends != programming::Sends::kPowerCut) packets += phase.times;
  return packets;
}

// On a machine that never stalls nothing is spoilt: each of the script's
// packets goes out once, and a decoder takes every one, as it would not
// if a phase's bytes or frame were wrong.
TEST(ReplayedProgramming, OnAMachineThatNeverStallsADecoderTakesEachOfTheScriptsPackets) {
  const track::StallProfile quiet;
  for (const bool planning : {false, true}) {
    const auto run = replay::ReplayAddressProgramming(quiet, planning);
    EXPECT_TRUE(run.completed) << run.stoppedAt;
    EXPECT_EQ(run.sent, ScriptPackets());
    EXPECT_EQ(run.resent, 0);
    EXPECT_EQ(run.received, ScriptPackets());
  }
}

}  // namespace
