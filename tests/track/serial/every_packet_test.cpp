// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of packet the programs send, encoded into 8N1 bytes, played on
// TX at the rate and read by the program's own decoder as exactly that
// packet, each half whole in cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/track/serial/track_packets.h"
#include "tests/track/serial/wire_reading.h"
#include "track/decode/packet.h"
#include "track/serial/half_bit_encoder.h"

namespace {

using testing_support::GapPlace;
using testing_support::TrackPacket;
using testing_support::WireReading;
using track::serial::HalfBitEncoder;

enum class Sending : std::uint8_t { kAlone, kBackToBack, kWithGaps };

constexpr int kRepeats = 3;

struct Sent {
  std::vector<bool> bits;
  int packets = 0;
};

// Hands the packet to the encoder as the signal does, one take a packet,
// and plays each take on the wire.
Sent Send(const TrackPacket& packet, Sending sending, WireReading& wire) {
  HalfBitEncoder encoder;
  Sent sent;
  const int times = sending == Sending::kAlone ? 1 : kRepeats;
  const bool gaps = sending == Sending::kWithGaps;
  const std::vector<bool> bits = testing_support::PacketBitsOf(packet);
  const std::vector<bool> gap(static_cast<std::size_t>(packet.gap), false);
  for (int i = 0; i < times; ++i) {
    if (gaps && packet.gapPlace == GapPlace::kBefore) {
      encoder.AddZeroBits(packet.gap);
      sent.bits.insert(sent.bits.end(), gap.begin(), gap.end());
    }
    encoder.AddPacket(packet.preamble, packet.bytes);
    sent.bits.insert(sent.bits.end(), bits.begin(), bits.end());
    if (gaps && packet.gapPlace == GapPlace::kAfter) {
      encoder.AddZeroBits(packet.gap);
      sent.bits.insert(sent.bits.end(), gap.begin(), gap.end());
    }
    wire.Play(encoder.TakeBytes());
  }
  wire.Play(encoder.Finish());
  wire.End();
  sent.packets = times;
  return sent;
}

class EveryPacket : public testing::TestWithParam<TrackPacket> {};

TEST_P(EveryPacket, ReachesTheDecoderAsSentAloneBackToBackAndWithItsGaps) {
  const TrackPacket& packet = GetParam();
  for (const Sending sending : {Sending::kAlone, Sending::kBackToBack, Sending::kWithGaps}) {
    SCOPED_TRACE(static_cast<int>(sending));
    WireReading wire;
    const Sent sent = Send(packet, sending, wire);

    std::string fault;
    EXPECT_EQ(wire.Bits(&fault), testing_support::AsAStreamOpens(sent.bits));
    EXPECT_EQ(fault, "");
    ASSERT_EQ(wire.packets().size(), static_cast<std::size_t>(sent.packets));
    for (const auto& read : wire.packets()) {
      EXPECT_TRUE(read.ok()) << track::decode::DescribeFault(read.fault);
      EXPECT_FALSE(track::decode::ShortForAStation(read));
      EXPECT_EQ(track::decode::FormatBytes(read.bytes()), testing_support::PacketText(packet));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryPacket, testing::ValuesIn(testing_support::EveryTrackPacket()),
                         [](const auto& kind) { return kind.param.name; });

}  // namespace
