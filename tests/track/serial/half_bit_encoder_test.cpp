// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/half_bit_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "dcc/packet_bits.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/track/serial/wire_reading.h"

namespace {

using testing_support::WireReading;
using track::serial::HalfBitEncoder;

std::vector<bool> BitsOf(int preamble, std::span<const dcc::BitCells> bytes) {
  const dcc::PacketBits packet(preamble, bytes);
  std::vector<bool> bits;
  for (int bit = 0; bit < packet.size(); ++bit) bits.push_back(packet.One(bit));
  return bits;
}

TEST(HalfBitEncoder, AResetPacketReachesTheDecoderWhole) {
  const int preamble = service_mode::kServiceMode.preamble;
  HalfBitEncoder encoder;
  encoder.AddPacket(preamble, service_mode::kResetPacket);
  WireReading wire;
  wire.Play(encoder.TakeBytes());
  wire.Play(encoder.Finish());
  wire.End();

  std::string fault;
  EXPECT_EQ(wire.Bits(&fault), BitsOf(preamble, service_mode::kResetPacket));
  EXPECT_EQ(fault, "");
  ASSERT_EQ(wire.packets().size(), 1u);
  EXPECT_TRUE(wire.packets()[0].ok()) << track::decode::DescribeFault(wire.packets()[0].fault);
  EXPECT_EQ(track::decode::FormatBytes(wire.packets()[0].bytes()), "00000000 00000000 00000000");
}

}  // namespace
