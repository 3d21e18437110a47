// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "system/file_error.h"
#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::Events;
using decode_testing::SyntheticTrace;
using track::decode::FaultKind;
using track::decode::Microseconds;
using track::decode::PacketRun;
using track::decode::PowerCut;

TEST(PowerCut, InTheMiddleOfAPacketBreaksItAndIsShown) {
  SyntheticTrace trace;
  trace.Zeros(3).Unended({0x03, 0x60}, 18).Zero().Half(100);
  const double cutAt = trace.now();
  trace.PowerCut(5000).Zeros(3).CheckedPacket({0x03, 0x60}).Zeros(3);
  const auto events = Events(trace.Text());
  ASSERT_EQ(events.size(), 3u);
  const auto* broken = std::get_if<PacketRun>(&events[0]);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->first.fault.kind, FaultKind::kPowerCut);
  EXPECT_EQ(broken->first.size, 2);
  const auto* cut = std::get_if<PowerCut>(&events[1]);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->start, Microseconds(cutAt));
  EXPECT_EQ(cut->end - cut->start, Microseconds(5000));
  EXPECT_FALSE(cut->untilTraceEnd);
  const auto* after = std::get_if<PacketRun>(&events[2]);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->first.ok());
}

TEST(PowerCut, RightAfterAnEndBitLeavesThePacketWhole) {
  // The programming script: packets, then a million writes of 0, then
  // packets again, the first bit starting as the power comes back.
  SyntheticTrace trace;
  trace.CheckedPacket({0x00, 0x00}, 18)
      .Zeros(20)
      .CheckedPacket({0x00, 0x00}, 18)
      .Half(58)
      .PowerCut(200000);
  trace.CheckedPacket({0x05, 0x81}, 18).Zeros(20).PowerCut(300);
  const auto events = Events(trace.Text());
  ASSERT_EQ(events.size(), 4u);
  const auto& resets = std::get<PacketRun>(events[0]);
  EXPECT_TRUE(resets.first.ok());
  EXPECT_EQ(resets.count, 2);
  EXPECT_EQ(std::get<PowerCut>(events[1]).end - std::get<PowerCut>(events[1]).start,
            Microseconds(200000));
  EXPECT_TRUE(std::get<PacketRun>(events[2]).first.ok());
  EXPECT_EQ(std::get<PacketRun>(events[2]).first.data[0], 0x05);
  EXPECT_TRUE(std::get<PowerCut>(events[3]).end > std::get<PowerCut>(events[3]).start);
}

// A cut takes the rails off the level of the end bit's second half as an
// edge would: the packet is whole if that half was a one half by then.
TEST(PowerCut, InsideTheEndBitsSecondHalfEndsItThere) {
  for (const auto& [held, whole] : {std::pair{58.0, true}, std::pair{53.0, true},
                                    std::pair{30.0, false}, std::pair{100.0, false}}) {
    SyntheticTrace trace;
    trace.Zeros(3).Unended(decode_testing::WithErrorByte({0x03, 0x60}), 18).Half(58).Hold(held);
    trace.PowerCut(5000).Zeros(3);
    const auto events = Events(trace.Text());
    ASSERT_EQ(events.size(), 2u) << held;
    const auto& packet = std::get<PacketRun>(events[0]).first;
    EXPECT_EQ(packet.size, 3) << held;
    EXPECT_EQ(packet.fault.kind, whole ? FaultKind::kNone : FaultKind::kPowerCut) << held;
  }
}

TEST(PowerCut, LastingToTheEndOfTheTraceSaysSo) {
  SyntheticTrace trace;
  trace.CheckedPacket({0x03, 0x60}).Zeros(2);
  std::string text = trace.Text();
  text.insert(text.rfind('#'), "0\"\n");  // the power goes off with the last change
  const auto events = Events(text);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::get<PowerCut>(events[1]).untilTraceEnd);
}

TEST(PowerCut, SignalWhileThePowerIsOffDoesNotReachTheTrack) {
  // A packet on D0 with D1 low from the start: nothing on the rails.
  SyntheticTrace trace;
  trace.Zeros(2).CheckedPacket({0x03, 0x60}).Zeros(2);
  std::string text = trace.Text();
  text.replace(text.find("1\"\n"), 3, "0\"\n");
  EXPECT_TRUE(Events(text).empty());
}

TEST(PowerCut, AskedForPowerWireMustExist) {
  SyntheticTrace trace(false);
  trace.CheckedPacket({0x03, 0x60});
  auto options = decode_testing::Exact();
  EXPECT_NO_THROW(Events(trace.Text(), options));  // D1 by default, if there
  options.power = "D1";
  EXPECT_THROW(Events(trace.Text(), options), sys::FileError);
  options.power.reset();
  options.signal = "D5";
  EXPECT_THROW(Events(trace.Text(), options), sys::FileError);
}

TEST(PowerCut, OtherWiresCanBeSignalAndPower) {
  SyntheticTrace trace;
  trace.Zeros(2).CheckedPacket({0x03, 0x60}).Zeros(2);
  std::string text = trace.Text();
  text.replace(text.find("! D0"), 4, "! rail");
  text.replace(text.find("\" D1"), 4, "\" enable");
  auto options = decode_testing::Exact();
  options.signal = "rail";
  options.power = "enable";
  const auto events = Events(text, options);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::get<PacketRun>(events[0]).first.ok());
}

}  // namespace
