// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/clocked_track_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/support/recorded_signal.h"
#include "tests/track/signal/model_clock.h"

namespace {

using testing_support::Cells;
using testing_support::ModelClock;
using testing_support::ModelPort;
using testing_support::ModelTime;
using Signal = track::BasicClockedTrackSignal<ModelClock>;

constexpr std::int64_t kOne = track::kOneHalf;
constexpr std::int64_t kZero = track::kZeroHalf;
// An edge goes out within a reading and a write of its deadline, and a
// schedule starts from the reading after its first write.
constexpr std::int64_t kSlack = 2 * ModelTime::kReadCost + ModelTime::kWriteCost;

void ExpectNear(std::int64_t actual, std::int64_t expected, std::size_t where = 0) {
  EXPECT_LE(std::abs(actual - expected), kSlack)
      << actual << " against " << expected << " at " << where;
}

class ClockedTrackSignalTest : public ::testing::Test {
 protected:
  void SetUp() override { signal.Start({}); }

  // The halves on the line, from the writes from `from` on.
  std::vector<std::int64_t> Halves(std::size_t from = 0) const {
    std::vector<std::int64_t> halves;
    for (std::size_t i = from + 1; i < writes.size(); ++i)
      halves.push_back(writes[i].first - writes[i - 1].first);
    return halves;
  }
  bool SendSpeedPacket() { return signal.SendPacket(18, bytes); }

  ModelTime time;
  ModelPort::Writes writes;
  track::TrackPort port{std::make_unique<ModelPort>(time, writes)};
  Signal signal{port, ModelClock{&time}};
  std::vector<dcc::BitCells> bytes{Cells("00000011"), Cells("01100000"), Cells("01100011")};
};

TEST_F(ClockedTrackSignalTest, EdgesKeepToAbsoluteDeadlines) {
  signal.SendGap(2);
  ASSERT_TRUE(SendSpeedPacket());
  // 2 zero-bits, 46 bits, and the 2 that opens the next bit.
  ASSERT_EQ(writes.size(), 2u * 2 + 46 * 2 + 1);
  for (std::size_t i = 0; i < writes.size(); ++i)
    EXPECT_EQ(writes[i].second, i % 2 == 0 ? 2 : 3) << i;
  // Deadlines add up the nominal halves: no edge drifts away from them.
  std::int64_t nominal = writes[0].first;
  std::string bits = "00" + std::string(18, '1');
  for (const auto& byte : bytes) bits += "0" + testing_support::CellText(byte);
  bits += "1";
  for (std::size_t i = 1; i < writes.size(); ++i) {
    nominal += bits[(i - 1) / 2] == '1' ? kOne : kZero;
    ExpectNear(writes[i].first, nominal, i);
  }
}

TEST_F(ClockedTrackSignalTest, WorkAfterAPacketLandsInTheGapsFirstZeroHalf) {
  SendSpeedPacket();
  const std::size_t end = writes.size() - 1;  // the 2 that opened the next bit
  time.Advance(150'000);                      // the poll after the packet
  signal.SendGap(30);
  ExpectNear(Halves(end - 1)[0], kOne);  // the end bit's second half, whole
  ExpectNear(Halves(end)[0], kZero);
  // Work longer than the half stretches that zero half, and only it.
  time.Advance(2'000'000);
  const std::size_t gapEnd = writes.size() - 1;
  signal.SendGap(1);
  const auto halves = Halves(gapEnd);
  EXPECT_GE(halves[0], 2'000'000);
  EXPECT_LE(halves[0], track::HalfLimits::kZeroHalfMax);
  ExpectNear(halves[1], kZero);
}

TEST_F(ClockedTrackSignalTest, TheNextPacketOfABurstTakesWorkOnlyInsideItsOneHalf) {
  SendSpeedPacket();
  time.Advance(30'000);
  EXPECT_TRUE(SendSpeedPacket());
  // Longer work spoils the first one of the next preamble, which a decoder
  // does not need: the packet still arrives.
  time.Advance(80'000);
  EXPECT_TRUE(SendSpeedPacket());
  EXPECT_EQ(signal.spoiltPackets(), 0);
}

TEST_F(ClockedTrackSignalTest, ALateEdgeRestartsTheScheduleWithoutShortHalves) {
  signal.SendGap(1);
  const std::size_t start = writes.size() - 1;
  // Taken away across the deadline of the fifth edge of the packet, in the
  // preamble ones before the 14 a decoder wants.
  time.Interrupt(writes.back().first + kZero + 4 * kOne - 10'000, 35'000);
  EXPECT_TRUE(SendSpeedPacket());
  const auto halves = Halves(start);
  EXPECT_GE(halves[4], kOne + 20'000);
  for (std::size_t i = 0; i < halves.size(); ++i) {
    const std::int64_t nominal = i == 0 ? kZero : (i < 37 ? kOne : 0);
    EXPECT_GE(halves[i], nominal - kSlack) << i;
  }
  ExpectNear(halves[5], kOne);
  EXPECT_EQ(signal.spoiltPackets(), 0);
}

// Where a stall spoils a packet: on an edge that ends a one half, from the
// first of the 14 preamble ones a decoder wants (the fifth of 18) to the
// end of the end bit (edge 92), whose second half a decoder holds to a
// one-bit's limits too. Edge 45 ends a zero half of the address byte,
// which the stall only lengthens.
class StallOnAnEdge : public ClockedTrackSignalTest,
                      public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(StallOnAnEdge, SpoilsThePacketOnlyWhereADecoderLooks) {
  const auto [edge, spoils] = GetParam();
  signal.SendGap(1);
  // The packet's edges at nominal halves, from the zero half before it.
  std::string bits(18, '1');
  for (const auto& byte : bytes) bits += "0" + testing_support::CellText(byte);
  bits += "1";
  std::int64_t at = writes.back().first + kZero;
  for (int e = 0; e < edge; ++e) at += bits[static_cast<std::size_t>(e / 2)] == '1' ? kOne : kZero;
  time.Interrupt(at - 10'000, 30'000);
  EXPECT_EQ(SendSpeedPacket(), !spoils) << "edge " << edge;
  EXPECT_EQ(signal.spoiltPackets(), spoils ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(PreambleAndBody, StallOnAnEdge,
                         ::testing::Values(std::pair{3, false}, std::pair{8, false},
                                           std::pair{9, true}, std::pair{36, true},
                                           std::pair{45, false}, std::pair{51, true},
                                           std::pair{91, true}, std::pair{92, true}));

TEST_F(ClockedTrackSignalTest, ACutEndsTheZeroHalfUnderWayWhole) {
  signal.SendGap(1);
  signal.WriteLines(0);
  const auto halves = Halves();
  ExpectNear(halves.back(), kZero);
  EXPECT_EQ(writes.back().second, 0);
  // After a cut the next bit starts at once, on a schedule of its own.
  time.Advance(1'000'000);
  const std::int64_t resumed = time.now();
  signal.SendGap(1);
  EXPECT_LT(writes[writes.size() - 2].first - resumed, kSlack);
}

// A tick every millisecond, 25 µs long, as on the machines we build on:
// without dodging it most packets are lost; with it, once the tick is
// learnt, only those where three ticks fall on a preamble in a way no
// stretch can clear.
struct Ticking {
  bool planning;
  std::int64_t spoiltAtMost;
  std::int64_t spoiltAtLeast;
};

class ClockedTicks : public ClockedTrackSignalTest,
                     public ::testing::WithParamInterface<Ticking> {};

TEST_P(ClockedTicks, LearntTicksStayOffTheEdgesOfOneHalves) {
  signal.SetPlanning(GetParam().planning);
  time.InterruptEvery(1'000'000, 1'000'000'000 + 437'000, 25'000, 2'000'000'000);
  for (int pass = 0; pass < 10; ++pass) {  // learning the tick
    signal.SendGap(30);
    SendSpeedPacket();
  }
  signal.Start({});
  for (int pass = 0; pass < 25; ++pass) {
    signal.SendGap(30);
    SendSpeedPacket();
  }
  EXPECT_LE(signal.spoiltPackets(), GetParam().spoiltAtMost);
  EXPECT_GE(signal.spoiltPackets(), GetParam().spoiltAtLeast);
  EXPECT_EQ(signal.delayed() > 0, GetParam().planning);
}

INSTANTIATE_TEST_SUITE_P(Planning, ClockedTicks,
                         ::testing::Values(Ticking{true, 3, 0}, Ticking{false, 25, 15}));

TEST_F(ClockedTrackSignalTest, AQuietMachineGetsNoStretch) {
  for (int pass = 0; pass < 5; ++pass) {
    signal.SendGap(30);
    EXPECT_TRUE(SendSpeedPacket());
  }
  EXPECT_EQ(signal.delayed(), 0);
}

// A real-time run told to sleep a millisecond every 15 ms sleeps more than
// the kernel's throttle wants (50 ms of every second), never long apart, in
// zero halves it stretches for that, and no packet suffers from it: a burst
// of packets back to back rests in the zero halves inside its packets.
TEST_F(ClockedTrackSignalTest, ARealTimeRunRestsOftenEnoughAndSpoilsNothing) {
  signal.SetBreaks({std::chrono::milliseconds(1), std::chrono::milliseconds(15)});
  signal.Start({});
  for (int pass = 0; pass < 20; ++pass) {
    signal.SendGap(30);
    EXPECT_TRUE(SendSpeedPacket());
  }
  for (int packet = 0; packet < 100; ++packet) EXPECT_TRUE(SendSpeedPacket());
  signal.SendGap(30);
  signal.WriteLines(0);
  const auto& sleeps = time.sleeps;
  ASSERT_GE(sleeps.size(), 2u);
  std::int64_t slept = 0;
  for (std::size_t i = 0; i < sleeps.size(); ++i) {
    slept += sleeps[i].second - sleeps[i].first;
    EXPECT_GE(sleeps[i].second - sleeps[i].first, 1'000'000) << i;
    if (i > 0) {
      EXPECT_LE(sleeps[i].first - sleeps[i - 1].first, 16'000'000) << i;
    }
  }
  const std::int64_t run = writes.back().first - writes.front().first;
  EXPECT_GT(static_cast<double>(slept) / static_cast<double>(run), 0.06);
  for (const auto half : Halves()) EXPECT_LE(half, track::HalfLimits::kZeroHalfMax);
}

}  // namespace

namespace {

// Keeps the model time of each reading of the line.
class ReadingTimes final : public track::LineReader {
 public:
  explicit ReadingTimes(ModelTime& time) : time_(time) {}
  void ReadLine() override { at.push_back(time_.Read()); }
  std::vector<std::int64_t> at;

 private:
  ModelTime& time_;
};

// While someone listens, the line is read through a service-mode packet
// and the gap after it, at most a third of a millisecond apart, never
// within kReadAhead of an edge, and every edge still keeps its deadline;
// once nobody listens, it is not read at all.
TEST_F(ClockedTrackSignalTest, ReadsTheLineThroughPacketsAndGapsKeepingEveryEdgeOnTime) {
  ReadingTimes readings(time);
  const std::vector<dcc::BitCells> verify{Cells("01110100"), Cells("00000000"), Cells("11111111"),
                                          Cells("10001011")};
  signal.SendGap(2);
  const std::size_t first = writes.size();
  signal.ReadLineWhileSending(&readings);
  ASSERT_TRUE(signal.SendPacket(22, verify));
  signal.SendGap(4);
  signal.ReadLineWhileSending(nullptr);
  ASSERT_TRUE(signal.SendPacket(22, verify));
  // The halves from the gap's last on, each as 0 or 1.
  std::string halves = "0";
  const auto bit = [&halves](char one) { halves += std::string(2, one); };
  for (int i = 0; i < 22; ++i) bit('1');
  for (const auto& byte : verify) {
    bit('0');
    for (const char cell : testing_support::CellText(byte)) bit(cell);
  }
  bit('1');
  halves += std::string(8, '0');
  const std::size_t heardUpTo = first + halves.size() - 1;
  ASSERT_GE(readings.at.size(), 40u);
  EXPECT_LE(readings.at.back(), writes[heardUpTo].first) << "none once nobody listens";
  for (std::size_t i = 1; i < readings.at.size(); ++i)
    EXPECT_LE(readings.at[i] - readings.at[i - 1], 360'000) << "reading " << i;
  std::int64_t nominal = writes[first - 1].first;
  std::size_t reading = 0;
  for (std::size_t i = first; i <= heardUpTo; ++i) {
    nominal += halves[i - first] == '1' ? kOne : kZero;
    ExpectNear(writes[i].first, nominal, i);
    while (reading < readings.at.size() && readings.at[reading] < writes[i].first) {
      EXPECT_LE(readings.at[reading], writes[i].first - track::kReadAhead + kSlack)
          << "reading " << reading << " too close to edge " << i;
      ++reading;
    }
  }
}

}  // namespace
