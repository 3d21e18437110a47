// SPDX-License-Identifier: GPL-3.0-or-later
// Real recordings of other command stations, taken with a logic analyser at
// 50 or 100 kHz. They stay in the shared folder named by QUENDRA_SHARED (by
// default the one the build knows beside the project); the tests skip
// themselves when it is not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "track/decode/decode.h"

namespace {

using track::decode::FaultKind;
using track::decode::Microseconds;
using track::decode::PacketRun;
using Bytes = std::vector<std::uint8_t>;

std::optional<std::filesystem::path> Capture(const std::string& name) {
  const char* variable = std::getenv("QUENDRA_SHARED");
  const char* shared = variable != nullptr ? variable : QUENDRA_SHARED_DEFAULT;
  const auto file = std::filesystem::path(shared) / "captures" / name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

#define REQUIRE_CAPTURE(variable, name)                           \
  const auto variable = Capture(name);                            \
  if (!variable)                                                  \
  GTEST_SKIP() << "capture " << (name)                            \
               << " not found: set QUENDRA_SHARED to the folder " \
                  "holding captures/"

std::vector<PacketRun> Runs(const std::filesystem::path& file) {
  std::vector<PacketRun> runs;
  for (auto& event : track::decode::DecodeEventsOfFile(file)) {
    if (auto* run = std::get_if<PacketRun>(&event)) runs.push_back(std::move(*run));
  }
  return runs;
}

Bytes BytesOf(const PacketRun& run) { return {run.first.bytes().begin(), run.first.bytes().end()}; }

const PacketRun* Find(const std::vector<PacketRun>& runs, const Bytes& bytes) {
  const auto found =
      std::ranges::find_if(runs, [&](const PacketRun& run) { return BytesOf(run) == bytes; });
  return found == runs.end() ? nullptr : &*found;
}

// Bad packets other than a first or last one cut by the edges of the
// recording.
std::vector<PacketRun> BadInside(const std::vector<PacketRun>& runs) {
  std::vector<PacketRun> bad;
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (!runs[i].first.ok()) bad.push_back(runs[i]);
  }
  return bad;
}

// Good packets of these bytes.
int Received(const std::vector<PacketRun>& runs, const Bytes& bytes) {
  int count = 0;
  for (const auto& run : runs) {
    if (BytesOf(run) == bytes && run.first.ok()) count += run.count;
  }
  return count;
}

struct CaptureCase {
  std::string file;
  double samplePeriod;
};

class EveryCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(EveryCapture, DecodesInOrderWithTheAnalysersPeriodAndNoBadPacketInside) {
  REQUIRE_CAPTURE(file, GetParam().file);
  struct Nothing final : track::decode::DecodeListener {
    void OnPacket(const track::decode::Packet&) override {}
    void OnPowerCut(const track::decode::PowerCut&) override {}
  } nothing;
  const auto result = track::decode::DecodeFile(*file, {}, nothing);
  EXPECT_EQ(result.samplePeriod, Microseconds(GetParam().samplePeriod));
  EXPECT_FALSE(result.powerWire);
  const auto runs = Runs(*file);
  ASSERT_FALSE(runs.empty());
  EXPECT_TRUE(std::ranges::is_sorted(runs, {}, [](const PacketRun& run) {
    return run.first.start;
  })) << "packets come out in time order";
  for (const auto& bad : BadInside(runs)) {
    ADD_FAILURE() << "bad packet at " << track::decode::ToMicroseconds(bad.first.start)
                  << " µs: " << bad.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, EveryCapture,
                         ::testing::Values(CaptureCase{"DCCpp_100kHz_Idle.vcd", 10},
                                           CaptureCase{"DCCpp_50kHz_POMByte_10239_1024_255.vcd",
                                                       20},
                                           CaptureCase{"TAMS_50kHz_POM_CV1_1.vcd", 20},
                                           CaptureCase{"TAMS_50kHz_RailcomCutout.vcd", 20},
                                           CaptureCase{"TAMS_50kHz_XPA2_3_4.vcd", 20},
                                           CaptureCase{"Test_50kHz_RCN218.vcd", 20}),
                         [](const auto& test) {
                           std::string name = test.param.file.substr(0, test.param.file.find('.'));
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

TEST(Captures, IdlePacketsOfTheOpenStation) {
  REQUIRE_CAPTURE(file, "DCCpp_100kHz_Idle.vcd");
  const auto runs = Runs(*file);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(BytesOf(runs[0]), (Bytes{0xFF, 0x00, 0xFF}));
  EXPECT_EQ(runs[0].meaning, "repos");
  EXPECT_EQ(runs[0].count, 8);
  EXPECT_TRUE(runs[0].first.ok());
}

TEST(Captures, EmergencyStopOfTheCentralUnit) {
  REQUIRE_CAPTURE(file, "TAMS_50kHz_HALT.vcd");
  const auto runs = Runs(*file);
  const auto* stop = Find(runs, {0x03, 0x61, 0x62});
  ASSERT_NE(stop, nullptr);
  EXPECT_GT(Received(runs, {0x03, 0x61, 0x62}), 0);
  EXPECT_EQ(stop->meaning, "loco 3 : arrêt d'urgence, marche avant");
  const auto* longStop = Find(runs, {0xCC, 0x83, 0x61, 0x2E});
  ASSERT_NE(longStop, nullptr);
  EXPECT_EQ(longStop->meaning, "loco 3203 (adresse longue) : arrêt d'urgence, marche avant");
}

TEST(Captures, TheCentralUnitsRecordingHoldsTwoFaultsOfItsOwn) {
  // Read bit by bit from the file: a function packet to 3203 whose error
  // byte is 00001111 where 11111111 is due, then an idle packet with only
  // six ones between the RailCom cutout and its start bit, fewer than any
  // decoder takes.
  REQUIRE_CAPTURE(file, "TAMS_50kHz_HALT.vcd");
  const auto bad = BadInside(Runs(*file));
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_EQ(BytesOf(bad[0]), (Bytes{0xCC, 0x83, 0xB0, 0x0F}));
  EXPECT_EQ(bad[0].first.fault.kind, FaultKind::kErrorByte);
  EXPECT_EQ(bad[0].first.fault.count, 0xFF);
  EXPECT_EQ(bad[1].first.fault.kind, FaultKind::kShortPreamble);
  EXPECT_EQ(bad[1].first.fault.count, 6);
  EXPECT_EQ(bad[1].first.fault.atLeast, 10);
  EXPECT_EQ(bad[1].meaning, "repos");
}

// After its RailCom cutout the central unit sends 12 or 13 whole ones
// before the start bit: every decoder takes those packets, and the
// shortfall from the 14 a command station must send is its own.
TEST(Captures, TheCentralUnitsPacketsAfterItsCutoutAreAllTakenAndItsShortPreamblesNamed) {
  REQUIRE_CAPTURE(file, "TAMS_50kHz_POM_CV1_1.vcd");
  const auto runs = Runs(*file);
  ASSERT_GE(runs.size(), 2u);
  int packets = 0;
  int good = 0;
  int shortOnes = 0;
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    packets += runs[i].count;
    if (runs[i].first.ok()) good += runs[i].count;
    EXPECT_FALSE(track::decode::TakenBySomeDecodersOnly(runs[i].first));
    if (runs[i].shortPreambles > 0) {
      EXPECT_GE(runs[i].shortestPreamble, 12);
      EXPECT_LT(runs[i].shortestPreamble, 14);
    }
    shortOnes += runs[i].shortPreambles;
  }
  EXPECT_EQ(packets, 113) << "all but the last, which the recording's end cuts";
  EXPECT_EQ(good, packets);
  EXPECT_GT(shortOnes, 0);
}

TEST(Captures, OperationsModeWritesToShortAndLongAddresses) {
  REQUIRE_CAPTURE(central, "TAMS_50kHz_POM_CV1_1.vcd");
  const auto centralRuns = Runs(*central);
  EXPECT_EQ(Received(centralRuns, {0x03, 0xEC, 0x00, 0x01, 0xEE}), 64);
  REQUIRE_CAPTURE(openStation, "DCCpp_50kHz_POMByte_10239_1024_255.vcd");
  // Long address 10239 (11100111 11111111), write CV 1024 (11101111 11111111), 255.
  EXPECT_NE(Find(Runs(*openStation), {0xE7, 0xFF, 0xEF, 0xFF, 0xFF, 0xF7}), nullptr);
}

TEST(Captures, PacketsBetweenRailComCutoutsAreWhole) {
  REQUIRE_CAPTURE(file, "TAMS_50kHz_RailcomCutout.vcd");
  const auto runs = Runs(*file);
  const auto* speed = Find(runs, {0x03, 0x60, 0x63});
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->meaning, "loco 3 : arrêt, marche avant");
  EXPECT_GE(std::ranges::count_if(runs, [](const PacketRun& run) { return run.first.ok(); }), 24);
}

TEST(Captures, AccessoryWriteAndTheLongestPackets) {
  REQUIRE_CAPTURE(accessory, "TAMS_50kHz_XPA2_3_4.vcd");
  const auto accessoryRuns = Runs(*accessory);
  const auto* write = Find(accessoryRuns, {0x82, 0xF0, 0xEC, 0x02, 0x04, 0x98});
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(Received(accessoryRuns, {0x82, 0xF0, 0xEC, 0x02, 0x04, 0x98}), 16);
  EXPECT_EQ(write->meaning, "autre");
  REQUIRE_CAPTURE(logon, "Test_50kHz_RCN218.vcd");
  const auto runs = Runs(*logon);
  const auto longest =
      std::ranges::max_element(runs, {}, [](const PacketRun& run) { return run.first.size; });
  EXPECT_EQ(longest->first.size, 33);
  EXPECT_TRUE(longest->first.ok());
}

TEST(Captures, HandMadeSequenceWithItsDeliberateFaults) {
  REQUIRE_CAPTURE(file, "Testdata_50kHz.vcd");
  const auto runs = Runs(*file);
  const auto* reset = Find(runs, {0x00, 0x00, 0x00});
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->first.ok());
  EXPECT_EQ(reset->meaning, "réinitialisation des décodeurs");
  EXPECT_EQ(Find(runs, {0x03, 0x7F, 0x7C})->meaning, "loco 3 : vitesse 28 sur 28, marche avant");
  EXPECT_EQ(Find(runs, {0x03, 0x71, 0x72})->meaning, "loco 3 : arrêt d'urgence, marche avant");
  // A reset whose error byte is wrong, and packets of one and two bytes.
  const auto* wrongReset = Find(runs, {0x00, 0x00, 0xFF});
  ASSERT_NE(wrongReset, nullptr);
  EXPECT_EQ(wrongReset->first.fault.kind, FaultKind::kErrorByte);
  EXPECT_EQ(Find(runs, {0x03})->first.fault.kind, FaultKind::kTooFewBytes);
  EXPECT_EQ(Find(runs, {0xE8, 0xE8})->first.fault.kind, FaultKind::kTooFewBytes);
}

}  // namespace
