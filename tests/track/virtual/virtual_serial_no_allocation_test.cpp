// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual adapter stands in for a device on the signal's writing path:
// once built, it allocates nothing, neither when it takes bytes nor when the
// decoder hears them and answers. Every allocation of this test program is
// counted while a stretch of service mode runs through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "tests/support/counted_allocations.h"
#include "tests/track/virtual/serial_stream.h"
#include "track/virtual/virtual_serial_adapter.h"

namespace {

using track::serial::ModemOutput;

// Model time that keeps nothing of its sleeps.
struct PlainClock {
  std::int64_t* now = nullptr;
  std::int64_t Now() const { return *now += 40; }
  void Pause() const {}
  void SleepUntil(std::int64_t until) const {
    if (until > *now) *now = until;
  }
};

TEST(VirtualSerialAdapter, AllocatesNothingOnceBuilt) {
  const std::vector<std::uint8_t> stream = testing_support::SerialStream()
                                               .Resets(3)
                                               .Packet(service_mode::VerifyBytePacket(1, 3))
                                               .Zeros(60)
                                               .Finish();
  std::int64_t now = 1'000'000'000;
  track::VirtualSerialSetup setup;
  setup.statusReportInterval = 16'000'000;
  setup.fifoBytes = 64;
  ASSERT_GT(stream.size(), setup.fifoBytes) << "each write waits for room";
  track::BasicVirtualSerialAdapter<PlainClock> adapter(setup, PlainClock{&now});
  std::uint32_t changes = 0;
  int answers = 0;
  const int allocations = testing_support::AllocationsDuring([&] {
    adapter.Open(track::serial::kTrackBaud);
    adapter.ShortenStatusReports(1'000'000);
    for (int pass = 0; pass < 3; ++pass) {
      adapter.HoldTxLow(false);
      adapter.Write(stream);
      adapter.SetPin(ModemOutput::kRts, true);
      while (now < adapter.wireEnd()) {
        now += 250'000;
        adapter.ReadPins();
      }
      changes += adapter.ReadCounts()->transitions[0];
      adapter.Write(stream);
      adapter.SetPinAndDiscardFromTrap(ModemOutput::kRts, false);
      adapter.Discard();
      adapter.HoldTxLow(true);
      adapter.Drain();
    }
    answers = adapter.decoder().answers();
    adapter.Close();
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(answers, 3);
  EXPECT_GT(changes, 0u);
}

}  // namespace
