// SPDX-License-Identifier: GPL-3.0-or-later
// Packets on hand-made traces with exact times: the NMRA rules at their
// limits, and every way a packet can go wrong.

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::Packets;
using decode_testing::SyntheticTrace;
using track::decode::FaultKind;
using track::decode::Microseconds;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const track::decode::Packet& packet) {
  return {packet.bytes().begin(), packet.bytes().end()};
}

TEST(PacketReading, GoodPacketWithItsTimesAndPreamble) {
  SyntheticTrace trace;
  trace.Zeros(30);
  const double start = trace.now();
  trace.CheckedPacket({0x03, 0x60}, 18);
  const double end = trace.now() - 58;  // the end bit counts from its first half
  trace.Zeros(5);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].ok()) << track::decode::DescribeFault(packets[0].fault);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x60, 0x63}));
  EXPECT_EQ(packets[0].preamble, 18);
  EXPECT_EQ(packets[0].start, Microseconds(start));
  EXPECT_EQ(packets[0].startBit, Microseconds(start + 18 * 116));
  EXPECT_EQ(packets[0].end, Microseconds(end));
}

struct PreambleCase {
  std::vector<std::uint8_t> bytes;  // without the error byte
  int preamble;
  bool someDecodersOnly;
  bool shortForAStation;
};

class PreambleRun : public ::testing::TestWithParam<PreambleCase> {};

// A decoder finds the start bit after 10 ones and may not ask for more than
// 12: after 12 every decoder takes the packet, after 10 or 11 some do. Fewer
// than the 14 a command station must send, or the 20 of service mode, is
// the sender's fault, and the packet is still good.
TEST_P(PreambleRun, TakesThePacketAsADecoderAndNamesTheSendersShortfall) {
  const auto& [bytes, preamble, someDecodersOnly, shortForAStation] = GetParam();
  std::vector<std::uint8_t> checked = bytes;
  checked.push_back(std::accumulate(bytes.begin(), bytes.end(), std::uint8_t{0},
                                    [](std::uint8_t a, std::uint8_t b) { return a ^ b; }));
  SyntheticTrace trace;
  trace.Zeros(3).Packet(checked, preamble).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].preamble, preamble);
  EXPECT_TRUE(packets[0].ok()) << track::decode::DescribeFault(packets[0].fault);
  EXPECT_EQ(track::decode::TakenBySomeDecodersOnly(packets[0]), someDecodersOnly);
  EXPECT_EQ(track::decode::ShortForAStation(packets[0]), shortForAStation);
}

INSTANTIATE_TEST_SUITE_P(OperationsAndServiceMode, PreambleRun,
                         ::testing::Values(PreambleCase{{0xFF, 0x00}, 10, true, true},
                                           PreambleCase{{0x03, 0x60}, 11, true, true},
                                           PreambleCase{{0x03, 0x60}, 12, false, true},
                                           PreambleCase{{0x03, 0x60}, 13, false, true},
                                           PreambleCase{{0x03, 0x60}, 14, false, false},
                                           PreambleCase{{0x7C, 0x00, 0x05}, 12, false, true},
                                           PreambleCase{{0x7C, 0x00, 0x05}, 19, false, true},
                                           PreambleCase{{0x7C, 0x00, 0x05}, 20, false, false},
                                           PreambleCase{{0x03, 0x3F, 0x05}, 14, false, false}));

TEST(PacketReading, ABadBitEarlyInALongPreambleSpoilsNothing) {
  // A write packet's 30 ones, the fourth of them held up by the machine:
  // 26 good ones remain before the start bit, more than service mode wants.
  SyntheticTrace trace;
  trace.Zeros(3).Ones(3).One(58, 90).Ones(26);
  trace.Zero().Byte(0x7C).Zero().Byte(0x00).Zero().Byte(0x05).Zero().Byte(0x79).One().Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].ok()) << track::decode::DescribeFault(packets[0].fault);
  EXPECT_EQ(packets[0].preamble, 26);
}

TEST(PacketReading, NinePreambleOnesMakeABadPacket) {
  SyntheticTrace trace;
  trace.Zeros(3).CheckedPacket({0xFF, 0x00}, 9).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kShortPreamble);
  EXPECT_EQ(packets[0].fault.count, 9);
  EXPECT_EQ(packets[0].fault.atLeast, 10);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0xFF, 0x00, 0xFF}));
}

TEST(PacketReading, ShortPreambleBeforeBitsThatMakeNoPacketIsNothing) {
  // Ones and zeros such as a gap, the tail of a broken packet or noise hold:
  // no decoder would look at them, so neither do we.
  SyntheticTrace trace;
  trace.Zeros(3).Packet({0x03, 0x60, 0x00}, 5).Zeros(3).Ones(4).Zero().Byte(0x55).One().Zeros(3);
  EXPECT_TRUE(Packets(trace.Text()).empty());
}

TEST(PacketReading, AFewOnesAndAZeroDoNotEatTheNextPreamble) {
  // What follows the stray start bit is read as a packet until the ones
  // of the real preamble make it end; those ones still count.
  SyntheticTrace trace;
  trace.Zeros(3).Ones(3).Zero().CheckedPacket({0x03, 0x60}, 14).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].ok()) << track::decode::DescribeFault(packets[0].fault);
  EXPECT_EQ(packets[0].preamble, 14);
}

TEST(PacketReading, WrongErrorByteSaysWhichWasDue) {
  SyntheticTrace trace;
  trace.Zeros(3).Packet({0x03, 0x60, 0x62}).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kErrorByte);
  EXPECT_EQ(packets[0].fault.count, 0x63);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x60, 0x62}));
}

TEST(PacketReading, TooFewBytes) {
  SyntheticTrace trace;
  trace.Zeros(3).Packet({0x03, 0x03}).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kTooFewBytes);
  EXPECT_EQ(packets[0].fault.count, 2);
}

// The first bit of the instruction byte of [03 80 83] put on the track with
// the given halves.
struct OneBitCase {
  std::string name;
  double first;
  double second;
  FaultKind fault;
  double reported = 0;  // the half named in the fault
};

class OddOneBit : public ::testing::TestWithParam<OneBitCase> {};

TEST_P(OddOneBit, IsTakenOrBreaksThePacket) {
  const auto& bit = GetParam();
  SyntheticTrace trace;
  trace.Zeros(3).Ones(14).Zero().Byte(0x03).Zero().One(bit.first, bit.second);
  for (int i = 0; i < 7; ++i) trace.Zero();
  trace.Zero().Byte(0x83).One().Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, bit.fault) << track::decode::DescribeFault(packets[0].fault);
  if (bit.fault == FaultKind::kNone) {
    EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x80, 0x83}));
  } else {
    EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03})) << "only the bytes read whole";
    EXPECT_EQ(packets[0].fault.first, Microseconds(bit.reported));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Halves, OddOneBit,
    ::testing::Values(OneBitCase{"FiftyTwo", 52, 52, FaultKind::kNone},
                      OneBitCase{"SixtyFour", 64, 64, FaultKind::kNone},
                      OneBitCase{"SixApart", 55, 61, FaultKind::kNone},
                      OneBitCase{"SixtySix", 66, 58, FaultKind::kHalfOutOfRange, 66},
                      OneBitCase{"FiftyEightAndSixtyFive", 58, 65, FaultKind::kHalfOutOfRange, 65},
                      OneBitCase{"SevenApart", 55, 62, FaultKind::kUnequalHalves, 55},
                      OneBitCase{"FiftyOne", 51, 51, FaultKind::kHalfOutOfRange, 51}),
    [](const auto& test) { return test.param.name; });

TEST(PacketReading, StretchedZeroIsTakenUpToTwelveMilliseconds) {
  for (const auto& [half, fault] :
       {std::pair{5000.0, FaultKind::kNone}, std::pair{6100.0, FaultKind::kZeroTooLong}}) {
    SyntheticTrace trace;
    trace.Zeros(3)
        .Ones(14)
        .Zero()
        .Byte(0x03)
        .Zero(half, half)
        .Byte(0x60)
        .Zero()
        .Byte(0x63)
        .One()
        .Zeros(3);
    const auto packets = Packets(trace.Text());
    ASSERT_EQ(packets.size(), 1u) << half;
    EXPECT_EQ(packets[0].fault.kind, fault) << half;
  }
}

struct EndBitCase {
  std::string name;
  double first;
  double second;
  bool good;
};

class EndBit : public ::testing::TestWithParam<EndBitCase> {};

// Both halves of the end bit are a one-bit's: its second half ends at the
// edge where the gap after the packet begins.
TEST_P(EndBit, IsHeldToAOneBitsLimitsInBothHalves) {
  const auto& bit = GetParam();
  SyntheticTrace trace;
  trace.Zeros(3).Unended(decode_testing::WithErrorByte({0x03, 0x60}), 18);
  trace.One(bit.first, bit.second).Zeros(30);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x60, 0x63}));
  if (bit.good) {
    EXPECT_TRUE(packets[0].ok()) << track::decode::DescribeFault(packets[0].fault);
    return;
  }
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kEndBit);
  EXPECT_EQ(packets[0].fault.first, Microseconds(bit.first));
  EXPECT_EQ(packets[0].fault.second, Microseconds(bit.second));
}

INSTANTIATE_TEST_SUITE_P(Halves, EndBit,
                         ::testing::Values(EndBitCase{"Nominal", 58, 58, true},
                                           EndBitCase{"FiftyTwo", 52, 52, true},
                                           EndBitCase{"SixtyFour", 64, 64, true},
                                           EndBitCase{"SecondSeventy", 58, 70, false},
                                           EndBitCase{"SecondSixtyFive", 60, 65, false},
                                           EndBitCase{"SecondFiftyOne", 55, 51, false},
                                           EndBitCase{"SevenApart", 52, 59, false},
                                           EndBitCase{"HeldHigh", 58, 900, false},
                                           EndBitCase{"HeldForWork", 58, 20000, false}),
                         [](const auto& test) { return test.param.name; });

TEST(PacketReading, PacketsBackToBackAndThePreambleCountsFromTheEndBit) {
  SyntheticTrace trace;
  trace.Zeros(3);
  for (int i = 0; i < 3; ++i) trace.CheckedPacket({0x03, 0x91}, 18);
  trace.CheckedPacket({0x03, 0x90}, 14).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 4u);
  for (const auto& packet : packets) EXPECT_TRUE(packet.ok());
  EXPECT_EQ(packets[1].preamble, 18);
  EXPECT_EQ(packets[3].preamble, 14);
}

TEST(PacketReading, FindsTheBitsAgainAfterAStrayHalf) {
  // A lone half (a glitch, a cut-short bit) puts every later edge the other
  // way round; the packets after it read all the same.
  SyntheticTrace trace;
  trace.Zeros(3)
      .CheckedPacket({0x03, 0x60})
      .Half(200)
      .Zeros(4)
      .CheckedPacket({0x03, 0x61})
      .Half(30)
      .Ones(3);
  trace.CheckedPacket({0x03, 0x62}).Zeros(2);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 3u);
  for (const auto& packet : packets)
    EXPECT_TRUE(packet.ok()) << track::decode::DescribeFault(packet.fault);
  EXPECT_EQ(packets[2].data[1], 0x62);
}

TEST(PacketReading, TraceEndingInsideAPacket) {
  SyntheticTrace trace;
  trace.Zeros(3).Ones(14).Zero().Byte(0x03).Zero().Byte(0x60).Zero().Half(100);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kTraceEnd);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x60}));
}

TEST(PacketReading, TraceEndingInTheEndBitsSecondHalfLeavesThePacketUnfinished) {
  // The second half never ends: nothing tells how long it lasted.
  SyntheticTrace trace;
  trace.Zeros(3).Unended(decode_testing::WithErrorByte({0x03, 0x60})).Half(58);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].fault.kind, FaultKind::kTraceEnd);
  EXPECT_EQ(BytesOf(packets[0]), (Bytes{0x03, 0x60, 0x63}));
}

TEST(PacketReading, SignalWithoutPowerWireCountsWhole) {
  SyntheticTrace trace(false);
  trace.Zeros(3).CheckedPacket({0xFF, 0x00}).Zeros(3);
  const auto packets = Packets(trace.Text());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].ok());
}

}  // namespace
