// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder reading the program's own bit layer: packets sent through
// CountedTrackSignal on the virtual port, recorded by the trace with real times.
// The machine is shared and noisy: a timer tick of the virtual machine
// stretches a half-bit by some 10 µs every millisecond or so, under load by
// 20 to 40 µs now and then, and the processor's clock may change between
// the measure of the loop and the bits. Read as if sampled every 20 µs,
// the trace lets most of that through, while the framing, the bytes and the
// power wire are checked exactly; the packets of each kind are spread over
// the run, so that a bad stretch spoils some of them, not all.

#include <gtest/gtest.h>

#include <set>

#include "dcc/cells.h"
#include "tests/support/delay_count.h"
#include "tests/support/recorded_signal.h"
#include "tests/support/temp_folder.h"
#include "track/decode/decode.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using testing_support::Cells;
using track::decode::PacketRun;
using track::decode::PowerCut;

TEST(OwnSignal, PacketsSentByTheBitLayerReadBackFromTheTrace) {
  testing_support::TempFolder folder;
  const auto file = folder / "run.vcd";
  const auto address = Cells("00000011");
  const auto speed = Cells("01100010");
  const auto function = Cells("10010000");
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(file));
    track::CountedTrackSignal signal(port);
    signal.Start(track::Timing::FromQ1(testing_support::MeasuredHalfBitCount()));
    const std::vector<dcc::BitCells> speedPacket{address, speed, dcc::XorCells({address, speed})};
    const std::vector<dcc::BitCells> functionPacket{address, function,
                                                    dcc::XorCells({address, function})};
    for (int pass = 0; pass < 40; ++pass) {
      signal.SendGap(30);
      signal.SendPacket(18, speedPacket);
      if (pass % 4 == 3) {
        signal.SendPacket(18, functionPacket);
        signal.SendPacket(18, functionPacket);
      }
    }
    signal.WriteLines(0);
    port.WriteOutTrace();
  }

  track::decode::DecodeOptions tolerant;
  tolerant.samplePeriod = track::decode::Microseconds(20);
  const auto events = track::decode::DecodeEventsOfFile(file, tolerant);
  ASSERT_FALSE(events.empty());
  const std::set<std::vector<std::uint8_t>> sent{{0x03, 0x62, 0x61}, {0x03, 0x90, 0x93}};
  std::set<std::vector<std::uint8_t>> received;
  int good = 0;
  for (const auto& event : events) {
    const auto* run = std::get_if<PacketRun>(&event);
    if (run == nullptr || !run->first.ok()) continue;
    const std::vector<std::uint8_t> bytes(run->first.bytes().begin(), run->first.bytes().end());
    EXPECT_TRUE(sent.contains(bytes))
        << track::decode::FormatBytes(run->first.bytes()) << " was never sent";
    received.insert(bytes);
    good += run->count;
  }
  EXPECT_EQ(received, sent) << good << " good packets of 60";
  const auto* cut = std::get_if<PowerCut>(&events.back());
  ASSERT_NE(cut, nullptr) << "the final 0 cuts the power to the end of the trace";
  EXPECT_TRUE(cut->untilTraceEnd);
}

}  // namespace
