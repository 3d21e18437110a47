// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/signal/packet_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/support/recorded_signal.h"

namespace {

using testing_support::Cells;
using track::CriticalEdges;
using track::PlanDelay;
using track::StallForecast;

constexpr std::int64_t kOne = 57'471;
constexpr std::int64_t kZero = 3 * kOne;
constexpr std::int64_t kUs = 1'000;
constexpr std::int64_t kStart = 1'000 * track::kStallCycle;  // a packet's first edge

const std::array<dcc::BitCells, 3> kSpeedBytes{Cells("00000011"), Cells("01100000"),
                                               Cells("01100011")};

CriticalEdges SpeedPacketEdges() {
  CriticalEdges edges;
  edges.Fill(dcc::PacketBits(18, kSpeedBytes), 14, kOne, kZero);
  return edges;
}

// Whether a forecast stall holds up an edge that is not loose, with every
// edge `late` after its time.
bool AnyHeld(const StallForecast& forecast, const CriticalEdges& edges, std::int64_t first,
             std::int64_t late = 0) {
  return std::ranges::any_of(edges.all(), [&](const track::PlannedEdge& edge) {
    return !edge.loose && forecast.Endangers(first + edge.offset + late);
  });
}

TEST(CriticalEdges, FromTheFourteenOnesADecoderWantsToTheEndOfTheEndBit) {
  const CriticalEdges edges = SpeedPacketEdges();
  const auto all = edges.all();
  // 18 preamble ones, 27 bits of body, the end bit.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().index, 2 * 46) << "the end of the end bit's second half";
  EXPECT_EQ(all[all.size() - 2].index, 2 * 45 + 1) << "the end of its first half";
  for (const auto& edge : all) EXPECT_EQ(edge.loose, edge.index <= 2 * 4) << edge.index;
  EXPECT_TRUE(std::ranges::is_sorted(all, {}, &track::PlannedEdge::offset));
  // The body's zero halves before ones: ...0|11 in each byte, 0|11 at the
  // end of the error byte.
  EXPECT_EQ(std::ranges::count_if(all, &track::PlannedEdge::stretchPoint), 4);
  const auto point = std::ranges::find_if(all, &track::PlannedEdge::stretchPoint);
  const auto stretch = edges.StretchFrom(point->index);
  ASSERT_FALSE(stretch.empty());
  EXPECT_EQ(stretch.front().index, point->index);
  EXPECT_TRUE(std::ranges::none_of(stretch.subspan(1), &track::PlannedEdge::stretchPoint));
  EXPECT_TRUE(edges.StretchFrom(all.back().index).empty()) << "no stretch point";
}

TEST(PlanDelay, NothingToDodgeWithoutAForecast) {
  const CriticalEdges edges = SpeedPacketEdges();
  EXPECT_EQ(PlanDelay({}, edges.all(), kStart, 8'000 * kUs, 0), 0);
}

TEST(PlanDelay, TheLeastDelayThatTakesEveryEdgeOutOfTheWindows) {
  const CriticalEdges edges = SpeedPacketEdges();
  // A 40 µs stall on the 12th preamble one, another in the address byte's
  // ones, once every 20 ms.
  StallForecast forecast;
  forecast.Add({kStart + 23 * kOne - 5 * kUs, kStart + 23 * kOne + 35 * kUs});
  forecast.Add({kStart + 4'500 * kUs, kStart + 4'540 * kUs});
  ASSERT_TRUE(AnyHeld(forecast, edges, kStart));
  const std::int64_t delay = PlanDelay(forecast, edges.all(), kStart, 8'000 * kUs, 0);
  EXPECT_FALSE(AnyHeld(forecast, edges, kStart + delay));
  for (std::int64_t less = 0; less < delay; less += kUs)
    EXPECT_TRUE(AnyHeld(forecast, edges, kStart + less)) << less;
}

TEST(PlanDelay, KeepsAStallOffTheEdgeThatEndsTheEndBit) {
  const CriticalEdges edges = SpeedPacketEdges();
  // 27 one-bits and 19 zero-bits: the end bit ends the packet.
  const std::int64_t endBitEnd = kStart + 2 * (27 * kOne + 19 * kZero);
  StallForecast forecast;
  forecast.Add({endBitEnd - 5 * kUs, endBitEnd + 25 * kUs});
  const std::int64_t delay = PlanDelay(forecast, edges.all(), kStart, 8'000 * kUs, 0);
  EXPECT_GT(delay, 0);
  EXPECT_FALSE(forecast.Endangers(endBitEnd + delay));
  EXPECT_FALSE(AnyHeld(forecast, edges, kStart + delay));
}

// In a burst the edge that ends one copy's end bit opens the next copy's
// preamble: planned once, and as the end bit's, which a stall must not hold.
TEST(CriticalEdges, TheTailOfABurstHoldsTheEndBitsEndOnce) {
  const CriticalEdges edges = SpeedPacketEdges();
  CriticalEdges tail;
  tail.FillBurstTail(edges, edges.lastStretchPoint());
  const auto all = tail.all();
  const auto endBitEnd = std::ranges::count_if(
      all, [](const track::PlannedEdge& edge) { return edge.index == 2 * 46; });
  EXPECT_EQ(endBitEnd, 1);
  const auto at = std::ranges::find_if(
      all, [](const track::PlannedEdge& edge) { return edge.index == 2 * 46; });
  ASSERT_NE(at, all.end());
  EXPECT_FALSE(at->loose);
  EXPECT_TRUE(std::ranges::is_sorted(all, {}, &track::PlannedEdge::index));
}

TEST(PlanDelay, NeverBeyondItsMostAndSaysSoWhenAskedForACleanStartOnly) {
  const CriticalEdges edges = SpeedPacketEdges();
  // A stall every 50 µs leaves no room at all.
  StallForecast forecast;
  for (std::int64_t t = 0; t < track::kStallCycle; t += 50 * kUs) forecast.Add({t, t + 20 * kUs});
  const std::int64_t delay = PlanDelay(forecast, edges.all(), kStart, 300 * kUs, 0);
  EXPECT_GE(delay, 0);
  EXPECT_LE(delay, 300 * kUs);
  EXPECT_EQ(PlanDelay(forecast, edges.all(), kStart, 300 * kUs, 0, true), -1);
}

TEST(PlanDelay, ALooseEdgeHeldUpMustNotCarryTheOthersIntoAWindow) {
  const CriticalEdges edges = SpeedPacketEdges();
  // A stall on the second preamble one, which a decoder does not need; the
  // first wanted one ends 10 µs before another window.
  StallForecast forecast;
  forecast.Add({kStart + 3 * kOne - 2 * kUs, kStart + 3 * kOne + 30 * kUs});
  forecast.Add({kStart + 9 * kOne + 10 * kUs, kStart + 9 * kOne + 40 * kUs});
  ASSERT_FALSE(AnyHeld(forecast, edges, kStart));
  ASSERT_TRUE(AnyHeld(forecast, edges, kStart, 32 * kUs));
  const std::int64_t delay = PlanDelay(forecast, edges.all(), kStart, 8'000 * kUs, 0, true);
  ASSERT_GT(delay, 0);
  for (std::int64_t late = 0; late <= 40 * kUs; late += kUs)
    EXPECT_FALSE(AnyHeld(forecast, edges, kStart + delay, late)) << late;
}

TEST(PlanDelay, AStretchPointInsideThePacketMovesTheOnesAfterIt) {
  const CriticalEdges edges = SpeedPacketEdges();
  const auto all = edges.all();
  const auto last =
      std::ranges::find_if(all.rbegin(), all.rend(), &track::PlannedEdge::stretchPoint);
  // A stall on the error byte's last ones, after the last stretch point.
  StallForecast forecast;
  const std::int64_t onOnes = kStart + all.back().offset - kOne;
  forecast.Add({onOnes - 10 * kUs, onOnes + 10 * kUs});
  // With no stretch allowed the whole packet moves; with some, it need not.
  EXPECT_GT(PlanDelay(forecast, all, kStart, 8'000 * kUs, 0), 0);
  EXPECT_EQ(PlanDelay(forecast, all, kStart, 8'000 * kUs, 1'000 * kUs), 0);
  // And that stretch point, planned as it comes, takes just that stretch.
  const auto stretch = edges.StretchFrom(last->index);
  const std::int64_t at = kStart + last->offset;
  const std::int64_t own = PlanDelay(forecast, stretch, at, 1'000 * kUs, 0);
  EXPECT_GT(own, 0);
  for (const auto& edge : stretch)
    EXPECT_FALSE(forecast.Endangers(at + own + edge.offset - last->offset)) << edge.index;
}

}  // namespace
