// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/runs.h"

#include <gtest/gtest.h>

#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::Events;
using decode_testing::SyntheticTrace;
using track::decode::PacketRun;
using track::decode::PowerCut;

// The count and first address byte of each run, "cut" for a power cut.
std::vector<std::string> Summary(const std::vector<track::decode::TrackEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& event : events) {
    if (const auto* run = std::get_if<PacketRun>(&event)) {
      lines.push_back(std::to_string(run->count) + "x" + std::to_string(run->first.data[0]) +
                      (run->first.ok() ? "" : " bad"));
    } else {
      lines.push_back("cut");
    }
  }
  return lines;
}

TEST(Runs, IdenticalPacketsInARowShowOnce) {
  SyntheticTrace trace;
  for (int i = 0; i < 5; ++i) trace.Zeros(30).CheckedPacket({0x03, 0x62}, 18);
  std::vector<double> starts;
  for (int i = 0; i < 2; ++i) {
    trace.Zeros(30);
    starts.push_back(trace.now());
    trace.CheckedPacket({0x05, 0x62}, 18);
  }
  trace.Zeros(30).CheckedPacket({0x03, 0x62}, 18).Zeros(3);
  const auto events = Events(trace.Text());
  EXPECT_EQ(Summary(events), (std::vector<std::string>{"5x3", "2x5", "1x3"}));
  const auto& two = std::get<PacketRun>(events[1]);
  EXPECT_EQ(two.meaning, "loco 5 : vitesse 1 sur 28, marche avant");
  EXPECT_EQ(two.first.start, track::decode::Microseconds(starts[0]));
  EXPECT_EQ(two.lastStart, track::decode::Microseconds(starts[1]));
}

TEST(Runs, APowerCutOrAnotherReceptionEndsARun) {
  SyntheticTrace trace;
  for (int i = 0; i < 3; ++i) trace.CheckedPacket({0x00, 0x00}, 18).Zeros(20);
  trace.PowerCut(1000);
  for (int i = 0; i < 3; ++i) trace.CheckedPacket({0x00, 0x00}, 18).Zeros(20);
  trace.Packet({0x00, 0x00, 0x01}, 18).Zeros(20).Packet({0x00, 0x00, 0x01}, 18).Zeros(20);
  trace.CheckedPacket({0x00, 0x00}, 18).Zeros(3);
  EXPECT_EQ(Summary(Events(trace.Text())),
            (std::vector<std::string>{"3x0", "cut", "3x0", "2x0 bad", "1x0"}));
}

TEST(Runs, CountsGoodAndBadPackets) {
  struct Nothing final : track::decode::RunListener {
    void OnRun(const PacketRun&) override {}
    void OnPowerCut(const PowerCut&) override {}
  } nothing;
  track::decode::RunGrouper grouper(nothing);
  track::decode::Packet good;
  good.size = 3;
  auto bad = good;
  bad.fault.kind = track::decode::FaultKind::kErrorByte;
  for (const auto* packet : {&good, &good, &bad, &good}) grouper.OnPacket(*packet);
  grouper.Finish();
  EXPECT_EQ(grouper.packets(), 4u);
  EXPECT_EQ(grouper.badPackets(), 1u);
}

}  // namespace
