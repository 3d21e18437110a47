// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/half_bit_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "dcc/packet_bits.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/track/serial/track_packets.h"
#include "tests/track/serial/wire_reading.h"

namespace {

using testing_support::AsAStreamOpens;
using testing_support::WireReading;
using track::serial::HalfBitEncoder;

constexpr int kServicePreamble = service_mode::kServiceMode.preamble;

std::vector<bool> BitsOf(int preamble, std::span<const dcc::BitCells> bytes) {
  const dcc::PacketBits packet(preamble, bytes);
  std::vector<bool> bits;
  for (int bit = 0; bit < packet.size(); ++bit) bits.push_back(packet.One(bit));
  return bits;
}

std::int64_t CellsBetween(const WireReading& wire, std::int64_t from, std::int64_t to) {
  const std::int64_t picoseconds = (to - from) * 1000;
  const std::int64_t cell = wire.rate().cellPicoseconds;
  return (picoseconds + cell / 2) / cell;
}

TEST(HalfBitEncoder, AResetPacketReachesTheDecoderWhole) {
  HalfBitEncoder encoder;
  encoder.AddPacket(kServicePreamble, service_mode::kResetPacket);
  WireReading wire;
  wire.Play(encoder.TakeBytes());
  wire.Play(encoder.Finish());
  wire.End();

  std::string fault;
  EXPECT_EQ(wire.Bits(&fault), BitsOf(kServicePreamble, service_mode::kResetPacket));
  EXPECT_EQ(fault, "");
  ASSERT_EQ(wire.packets().size(), 1u);
  EXPECT_TRUE(wire.packets()[0].ok()) << track::decode::DescribeFault(wire.packets()[0].fault);
  EXPECT_EQ(track::decode::FormatBytes(wire.packets()[0].bytes()), "00000000 00000000 00000000");
}

// Random bits in runs, each run one call, takes now and then: the wire
// carries exactly those bits, each half whole in cells, and what was held
// after the last take is as many cells as Finish then puts on the wire.
TEST(HalfBitEncoder, AnyStringOfBitsGoesOutExactly) {
  std::mt19937 random(20'270'103);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int longestRun = round % 4 == 0 ? 300 : 12;
    const int takeOneIn = 1 + round % 7 * 10;
    std::uniform_int_distribution<int> runLength(1, longestRun);
    std::uniform_int_distribution<int> onesRun(1, 40);
    std::uniform_int_distribution<int> take(1, takeOneIn);
    const int bitCount = 1 + static_cast<int>(random() % 1500);

    HalfBitEncoder encoder;
    WireReading wire;
    std::vector<bool> bits;
    bool one = random() % 2 == 0;
    while (static_cast<int>(bits.size()) < bitCount) {
      const int run = one ? onesRun(random) : runLength(random);
      if (one) {
        encoder.AddPacket(run - 1, {});  // a preamble of run - 1 and the end bit
      } else {
        encoder.AddZeroBits(run);
      }
      bits.insert(bits.end(), static_cast<std::size_t>(run), one);
      one = !one;
      if (take(random) == 1) wire.Play(encoder.TakeBytes());
    }
    wire.Play(encoder.TakeBytes());
    const std::int64_t held = encoder.heldCells();
    const std::int64_t finishFrom = wire.end();
    const auto last = encoder.Finish();
    wire.Play(last);
    wire.End();

    std::string fault;
    EXPECT_EQ(wire.Bits(&fault), AsAStreamOpens(bits));
    EXPECT_EQ(fault, "");
    EXPECT_EQ(held, last.empty() ? 0 : CellsBetween(wire, finishFrom, wire.lastRise()));
  }
}

// The write of each packet of the programs, played after the line idled
// 9 ms, as a late writer would leave it: only a zero-bit's high half
// stretches, and the decoder takes every packet. The same idle after an
// arbitrary byte stretches a one half too.
struct Stream {
  std::vector<std::vector<std::uint8_t>> writes;
  std::vector<std::string> texts;
};

Stream EveryPacketWrittenOnce() {
  Stream stream;
  HalfBitEncoder encoder;
  for (const auto& packet : testing_support::EveryTrackPacket()) {
    const bool before = packet.gapPlace == testing_support::GapPlace::kBefore;
    if (before) encoder.AddZeroBits(packet.gap);
    encoder.AddPacket(packet.preamble, packet.bytes);
    if (!before) encoder.AddZeroBits(packet.gap);
    const auto bytes = encoder.TakeBytes();
    stream.writes.emplace_back(bytes.begin(), bytes.end());
    stream.texts.push_back(testing_support::PacketText(packet));
  }
  const auto last = encoder.Finish();
  stream.writes.emplace_back(last.begin(), last.end());
  return stream;
}

int GoodPacketsAsSent(const WireReading& wire, const Stream& stream) {
  int good = 0;
  std::size_t next = 0;
  for (const auto& packet : wire.packets()) {
    if (!packet.ok()) continue;
    while (next < stream.texts.size() &&
           stream.texts[next] != track::decode::FormatBytes(packet.bytes())) {
      ++next;
    }
    if (next == stream.texts.size()) break;
    ++good;
    ++next;
  }
  return good;
}

constexpr std::int64_t kIdle = 9'000'000;  // ns

TEST(HalfBitEncoder, ALateWriterOnlyStretchesAZeroHalf) {
  const Stream stream = EveryPacketWrittenOnce();
  for (const std::int64_t idle : {kIdle / 9, kIdle / 2, kIdle}) {
    SCOPED_TRACE(idle);
    WireReading wire;
    for (const auto& write : stream.writes) wire.PlayAfterIdle(write, idle);
    wire.End();
    std::string fault;
    wire.Bits(&fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(GoodPacketsAsSent(wire, stream), static_cast<int>(stream.texts.size()));
    EXPECT_EQ(wire.packets().size(), stream.texts.size());
  }
}

TEST(HalfBitEncoder, TheSameIdleAfterAnArbitraryByteSpoilsPackets) {
  const Stream stream = EveryPacketWrittenOnce();
  std::vector<std::uint8_t> all;
  for (const auto& write : stream.writes) all.insert(all.end(), write.begin(), write.end());
  constexpr std::size_t kIdleEvery = 13;  // bytes: a place that drifts through the packets
  WireReading wire;
  for (std::size_t from = 0; from < all.size(); from += kIdleEvery) {
    const std::size_t count = std::min(kIdleEvery, all.size() - from);
    wire.PlayAfterIdle(std::span(all).subspan(from, count), kIdle);
  }
  wire.End();
  const int good = GoodPacketsAsSent(wire, stream);
  EXPECT_LT(good, static_cast<int>(stream.texts.size()));
  EXPECT_GT(good, 0);
}

TEST(HalfBitEncoder, FinishEndsTheLastBitWholeWithTheLineHigh) {
  const auto bytes = service_mode::VerifyBytePacket(29, 0x22);
  for (const int zerosAfter : {0, 1, 4, 50}) {
    SCOPED_TRACE(zerosAfter);
    HalfBitEncoder encoder;
    encoder.AddPacket(kServicePreamble, bytes);
    encoder.AddZeroBits(zerosAfter);
    WireReading wire;
    wire.Play(encoder.TakeBytes());
    EXPECT_GT(encoder.heldCells(), 0);
    wire.Play(encoder.Finish());
    EXPECT_EQ(encoder.heldCells(), 0);
    EXPECT_TRUE(encoder.Finish().empty());
    const std::int64_t closing = CellsBetween(wire, wire.lastRise(), wire.end());
    wire.End();

    std::vector<bool> bits = BitsOf(kServicePreamble, bytes);
    bits.insert(bits.end(), static_cast<std::size_t>(zerosAfter), false);
    std::string fault;
    EXPECT_EQ(wire.Bits(&fault), bits);
    EXPECT_EQ(fault, "");
    EXPECT_GE(closing, 1);
    EXPECT_LT(closing, track::serial::kCellsPerFrame);
    ASSERT_EQ(wire.packets().size(), 1u);
    EXPECT_TRUE(wire.packets()[0].ok()) << track::decode::DescribeFault(wire.packets()[0].fault);
  }
}

// After Finish, and after Reset, the next bit's high half is the idle line
// again: a stream played after the line idled reads whole.
TEST(HalfBitEncoder, FinishAndResetStartANewStream) {
  HalfBitEncoder encoder;
  WireReading wire;
  encoder.AddPacket(kServicePreamble, service_mode::kResetPacket);
  wire.Play(encoder.TakeBytes());
  wire.Play(encoder.Finish());

  encoder.AddPacket(kServicePreamble, service_mode::kResetPacket);
  (void)encoder.TakeBytes();
  encoder.AddZeroBits(10);
  encoder.Reset();
  EXPECT_EQ(encoder.heldCells(), 0);
  EXPECT_TRUE(encoder.Finish().empty());

  const auto verify = service_mode::VerifyBitPacket(1024, 7, true);
  encoder.AddPacket(kServicePreamble, verify);
  wire.PlayAfterIdle(encoder.TakeBytes(), kIdle);
  wire.Play(encoder.Finish());
  wire.End();

  ASSERT_EQ(wire.packets().size(), 2u);
  EXPECT_TRUE(wire.packets()[0].ok());
  EXPECT_TRUE(wire.packets()[1].ok());
  EXPECT_EQ(track::decode::FormatBytes(wire.packets()[1].bytes()),
            "01111011 11111111 11101111 01101011");
}

TEST(HalfBitEncoder, ALongGapGoesOutInPiecesAndMoreThanItsRoomIsRefused) {
  HalfBitEncoder encoder;
  WireReading wire;
  encoder.AddPacket(dcc::kPreambleBits, service_mode::kResetPacket);
  encoder.AddZeroBits(HalfBitEncoder::kMostBitsBetweenTakes - 100);
  EXPECT_THROW(encoder.AddZeroBits(200), std::length_error);
  encoder.AddPacket(dcc::kPreambleBits, service_mode::kResetPacket);
  wire.Play(encoder.TakeBytes());
  wire.Play(encoder.Finish());
  wire.End();

  std::vector<bool> bits = BitsOf(dcc::kPreambleBits, service_mode::kResetPacket);
  const std::vector<bool> packet = bits;
  bits.insert(bits.end(), HalfBitEncoder::kMostBitsBetweenTakes - 100, false);
  bits.insert(bits.end(), packet.begin(), packet.end());
  std::string fault;
  EXPECT_EQ(wire.Bits(&fault), bits);
  EXPECT_EQ(fault, "");
  ASSERT_EQ(wire.packets().size(), 2u);
  EXPECT_TRUE(wire.packets()[1].ok());
}

// A run of one-bits longer than the room held is encoded in pieces, its
// frames fixed before the zero-bit after it comes: the run may then take
// one more one-bit, and the packet behind it still goes out whole.
TEST(HalfBitEncoder, APreambleLongerThanTheRoomHeldKeepsItsPacketWhole) {
  const auto bytes = service_mode::WriteBytePacket(29, 0x22);
  for (int preamble = 250; preamble < 262; ++preamble) {
    SCOPED_TRACE(preamble);
    HalfBitEncoder encoder;
    WireReading wire;
    encoder.AddZeroBits(4);
    encoder.AddPacket(preamble, bytes);
    wire.Play(encoder.TakeBytes());
    wire.Play(encoder.Finish());
    wire.End();

    std::vector<bool> sent(4, false);
    const std::vector<bool> packet = BitsOf(preamble, bytes);
    sent.insert(sent.end(), packet.begin(), packet.end());
    std::vector<bool> longer = sent;
    longer.insert(longer.begin() + 4, true);
    std::string fault;
    const std::vector<bool> read = wire.Bits(&fault);
    EXPECT_TRUE(read == sent || read == longer);
    EXPECT_EQ(fault, "");
    ASSERT_EQ(wire.packets().size(), 1u);
    EXPECT_TRUE(wire.packets()[0].ok()) << track::decode::DescribeFault(wire.packets()[0].fault);
  }
}

}  // namespace
