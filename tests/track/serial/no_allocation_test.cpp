// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder runs on the signal's writing path: once built, it allocates
// nothing, whatever it is given. Every allocation of this test program is
// counted while a stretch of encoding runs.
#include <gtest/gtest.h>

#include "tests/support/counted_allocations.h"
#include "tests/track/serial/track_packets.h"
#include "track/serial/half_bit_encoder.h"

namespace {

using track::serial::HalfBitEncoder;

TEST(HalfBitEncoder, AllocatesNothingOnceBuilt) {
  const auto packets = testing_support::EveryTrackPacket();
  HalfBitEncoder encoder;
  std::size_t bytes = 0;
  const int allocations = testing_support::AllocationsDuring([&] {
    for (int pass = 0; pass < 3; ++pass) {
      for (const auto& packet : packets) {
        encoder.AddZeroBits(packet.gap);
        encoder.AddPacket(packet.preamble, packet.bytes);
        bytes += encoder.TakeBytes().size();
      }
      encoder.AddZeroBits(HalfBitEncoder::kMostBitsBetweenTakes);
      bytes += encoder.TakeBytes().size();
      encoder.AddPacket(200, packets.front().bytes);
      bytes += encoder.Finish().size();
      encoder.AddPacket(packets.back().preamble, packets.back().bytes);
      encoder.Reset();
    }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(bytes, 0u);
}

}  // namespace
