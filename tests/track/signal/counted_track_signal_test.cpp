// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/counted_track_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/recorded_signal.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_folder.h"
#include "track/virtual/virtual_port.h"

namespace {

using testing_support::Cells;
using testing_support::RecordingPort;

// Every bit is the two writes 2 and 3, so the writes alone show how many
// bits went out; which bits they were is checked through their times below.
class TrackSignalTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> writes;
  track::TrackPort port{std::make_unique<RecordingPort>(writes)};
  track::CountedTrackSignal signal{port};
};

TEST_F(TrackSignalTest, EveryBitIsLowThenHighAndTheLineStaysHigh) {
  signal.Start(track::Timing::FromQ1(1));
  signal.SendOne();
  signal.SendZero();
  EXPECT_EQ(writes, (std::vector<std::uint8_t>{2, 3, 2, 3}));
}

TEST_F(TrackSignalTest, NonPositiveQ1StillWritesBothHalves) {
  for (const double q1 : {0.0, -5.0}) {
    writes.clear();
    signal.Start(track::Timing::FromQ1(q1));
    signal.SendZero();
    signal.SendOne();
    EXPECT_EQ(writes, (std::vector<std::uint8_t>{2, 3, 2, 3})) << q1;
  }
}

TEST_F(TrackSignalTest, PacketOfThreeZeroBytesIsFortySixBits) {
  signal.Start(track::Timing::FromQ1(0));
  const std::vector<dcc::BitCells> bytes(3, Cells("00000000"));
  signal.SendPacket(18, bytes);
  EXPECT_EQ(writes.size(), 46u * 2);
  EXPECT_EQ(writes.back(), 3);
}

TEST_F(TrackSignalTest, GapIsThatManyZeroBits) {
  signal.Start(track::Timing::FromQ1(0));
  signal.SendGap(30);
  EXPECT_EQ(writes.size(), 60u);
  signal.SendGap(0);
  EXPECT_EQ(writes.size(), 60u);
}

// Which bit a half belongs to shows only in its length. A half given a long
// wait can only come out longer on a busy machine, never shorter, so these
// checks bound the long halves from below and cannot be upset by load; with
// the long wait given to one kind of bit, then to the other, they show that
// each bit waits with its own count.
constexpr std::int64_t kLongHalf = 400'000;
constexpr std::int64_t kLongHalfAtLeastNs = 200'000;  // 0.5 ns an iteration at the very least

std::vector<std::int64_t> HalfLengths(const track::Timing& timing, const std::string& bits) {
  testing_support::TempFolder folder;
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "t.vcd"));
    track::CountedTrackSignal signal(port);
    signal.Start(timing);
    for (const char bit : bits) bit == '1' ? signal.SendOne() : signal.SendZero();
    port.WriteLines(0);
  }
  // Every write above changes D0, so the times of the changes of D0 bound
  // the halves.
  std::ifstream vcd(folder / "t.vcd");
  std::vector<std::int64_t> changes;
  std::int64_t now = 0;
  for (std::string token; vcd >> token;) {
    if (token[0] == '#') now = std::stoll(token.substr(1));
    if (token == "0!" || token == "1!") changes.push_back(now);
  }
  std::vector<std::int64_t> halves;
  for (std::size_t i = 1; i < changes.size(); ++i) halves.push_back(changes[i] - changes[i - 1]);
  return halves;
}

TEST(BitLengths, OneBitsWaitTheOneHalfCount) {
  const auto halves = HalfLengths({0, kLongHalf, 0}, "101");
  ASSERT_EQ(halves.size(), 6u);
  for (const std::size_t i : {0u, 1u, 4u, 5u}) EXPECT_GE(halves[i], kLongHalfAtLeastNs) << i;
}

TEST(BitLengths, ZeroBitsWaitTheZeroHalfCount) {
  const auto halves = HalfLengths({0, 0, kLongHalf}, "101");
  ASSERT_EQ(halves.size(), 6u);
  for (const std::size_t i : {2u, 3u}) EXPECT_GE(halves[i], kLongHalfAtLeastNs) << i;
}

}  // namespace
