// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_serial_adapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/track/signal/model_clock.h"
#include "tests/track/virtual/serial_stream.h"
#include "track/port/port_error.h"

namespace {

using testing_support::ModelClock;
using testing_support::ModelTime;
using testing_support::SerialStream;
using track::VirtualSerialSetup;
using track::serial::ModemOutput;
using track::serial::PowerLine;
using track::serial::RateOfBaud;

using Adapter = track::BasicVirtualSerialAdapter<ModelClock>;

constexpr std::int64_t kMs = 1'000'000;
const track::serial::UartRate kRate = RateOfBaud(track::serial::kTrackBaud);

// The time a byte's frames take on the wire: ten cells each.
std::int64_t Frames(std::int64_t count) { return kRate.Nanoseconds(10 * count); }

std::vector<std::uint8_t> ThreeResets() { return SerialStream().Resets(3).Zeros(20).Finish(); }

// Lets model time pass until every byte has left TX, and a while after.
void PassWire(ModelTime& time, Adapter& adapter) {
  time.Advance(adapter.wireEnd() - time.now() + kMs);
}

TEST(VirtualSerialAdapter, QueuesBytesBehindThoseNotYetSentAndDrainsUntilTheLastHasLeft) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  EXPECT_EQ(adapter.Open(track::serial::kTrackBaud), kRate);
  // 0x55 is five one-bits on TX: ten cells that change at every cell.
  const std::vector<std::uint8_t> ones(10, 0x55);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(ones);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(10));

  time.Advance(handed + Frames(3) + Frames(1) / 2 - time.now());
  EXPECT_EQ(adapter.queued(), 6u) << "four frames have started";
  adapter.Write(std::vector<std::uint8_t>(5, 0x55));
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(15)) << "behind the bytes not yet sent";
  EXPECT_EQ(adapter.queued(), 11u);
  EXPECT_TRUE(time.sleeps.empty()) << "the FIFO had room";

  adapter.Drain();
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0].second, handed + Frames(15));
  EXPECT_EQ(adapter.queued(), 0u);

  time.Advance(kMs);
  const std::int64_t idleHanded = time.now() + ModelTime::kReadCost;
  adapter.Write(ones);
  EXPECT_EQ(adapter.wireEnd(), idleHanded + Frames(10)) << "the line idled: a new run of cells";
}

TEST(VirtualSerialAdapter, AWriteThatWouldOverfillTheFifoWaitsUntilThereIsRoom) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.fifoBytes = 8;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  // The first frame starts at once, eight wait in the FIFO, and three more
  // find room once the first three have started.
  adapter.Write(std::vector<std::uint8_t>(12, 0x55));
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0].second, handed + Frames(3));
  EXPECT_GE(time.now(), handed + Frames(3));
  EXPECT_LT(time.now(), handed + Frames(3) + 1'000);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(12)) << "back to back";
  EXPECT_EQ(adapter.queued(), 8u);
}

TEST(VirtualSerialAdapter, DiscardThrowsAwayTheBytesNotYetOnTheWireAndTheFrameUnderWayEnds) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(std::vector<std::uint8_t>(10, 0x55));
  time.Advance(handed + Frames(3) + Frames(1) / 2 - time.now());
  adapter.Discard();
  EXPECT_EQ(adapter.queued(), 0u);
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(4));
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  EXPECT_EQ(adapter.wireEnd(), handed + Frames(5)) << "after the frame under way";
}

TEST(VirtualSerialAdapter, APacketCutByDiscardIsLostAndThoseThatLeftBeforeAreTaken) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.power.kind = PowerLine::Kind::kNone;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  SerialStream stream;
  const std::vector<std::uint8_t> first = stream.Resets(1).Zeros(2).Finish();
  const std::vector<std::uint8_t> both = stream.Resets(1).Zeros(2).Finish();
  const std::int64_t handed = time.now() + ModelTime::kReadCost;
  adapter.Write(both);
  time.Advance(handed + (Frames(std::ssize(first)) + Frames(std::ssize(both))) / 2 - time.now());
  adapter.Discard();
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 1);

  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 4) << "the line idled, then the decoder took more";
}

// The decoder hears TX only while the power line powers the rails: at the
// enable's level, on its output, whatever the other output does.
TEST(VirtualSerialAdapter, TheDecoderTakesPacketsOnlyWhileThePowerLinePowersTheRails) {
  struct Case {
    PowerLine power;
    ModemOutput enable;
    ModemOutput other;
    bool poweringLevel;
  };
  const std::vector<Case> cases{
      {{PowerLine::Kind::kRts, false}, ModemOutput::kRts, ModemOutput::kDtr, true},
      {{PowerLine::Kind::kRts, true}, ModemOutput::kRts, ModemOutput::kDtr, false},
      {{PowerLine::Kind::kDtr, false}, ModemOutput::kDtr, ModemOutput::kRts, true},
      {{PowerLine::Kind::kDtr, true}, ModemOutput::kDtr, ModemOutput::kRts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enable on " << static_cast<int>(c.enable)
                                    << (c.power.activeLow ? ", active low" : ""));
    ModelTime time;
    VirtualSerialSetup setup;
    setup.power = c.power;
    Adapter adapter(setup, ModelClock{&time});
    adapter.Open(track::serial::kTrackBaud);
    EXPECT_EQ(adapter.powered(), c.power.activeLow) << "opening set both pins low";
    adapter.SetPin(c.enable, !c.poweringLevel);
    adapter.SetPin(c.other, c.poweringLevel);
    adapter.Write(ThreeResets());
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 0);

    // As the serial signal does it: power on once the first bytes are
    // handed over.
    adapter.Write(ThreeResets());
    adapter.SetPin(c.enable, c.poweringLevel);
    EXPECT_TRUE(adapter.powered());
    EXPECT_EQ(adapter.decoder().goodPackets(), 0) << "nothing has reached the rails yet";
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 3);

    adapter.SetPin(c.enable, !c.poweringLevel);
    adapter.Write(ThreeResets());
    PassWire(time, adapter);
    EXPECT_EQ(adapter.decoder().goodPackets(), 3);
  }
}

TEST(VirtualSerialAdapter, WithoutAPowerLineTheRailsAreAlwaysPoweredAndABreakSilencesThem) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.power.kind = PowerLine::Kind::kNone;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  adapter.SetPin(ModemOutput::kRts, false);
  adapter.SetPin(ModemOutput::kDtr, false);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 3);

  adapter.HoldTxLow(true);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 3) << "TX held low carries no bits";
  adapter.HoldTxLow(false);
  adapter.Write(ThreeResets());
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 6);
}

TEST(VirtualSerialAdapter, RefusesToWorkUnopenedAndTheTrapCutsThePowerAndTheQueue) {
  ModelTime time;
  Adapter adapter({}, ModelClock{&time});
  EXPECT_EQ(adapter.Name(), "l'adaptateur série virtuel");
  EXPECT_THROW(adapter.Write(std::vector<std::uint8_t>(1, 0x55)), track::PortError);
  EXPECT_THROW(adapter.SetPin(ModemOutput::kRts, true), track::PortError);
  adapter.SetPinAndDiscardFromTrap(ModemOutput::kRts, true);
  EXPECT_FALSE(adapter.pinHigh(ModemOutput::kRts)) << "a closed device takes nothing";

  adapter.Open(track::serial::kTrackBaud);
  adapter.SetPin(ModemOutput::kRts, true);
  adapter.Write(ThreeResets());
  time.Advance(Frames(std::ssize(ThreeResets())) / 2);
  adapter.SetPinAndDiscardFromTrap(ModemOutput::kRts, false);
  EXPECT_FALSE(adapter.powered());
  EXPECT_EQ(adapter.queued(), 0u);
  PassWire(time, adapter);
  EXPECT_EQ(adapter.decoder().goodPackets(), 1) << "the second packet was under way";
}

TEST(VirtualSerialAdapter, CountsTheChangesItHadNoRoomForAndMakesRoomWithThoseHeard) {
  ModelTime time;
  VirtualSerialSetup setup;
  setup.changeCapacity = 16;
  Adapter adapter(setup, ModelClock{&time});
  adapter.Open(track::serial::kTrackBaud);
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  PassWire(time, adapter);
  adapter.Write(std::vector<std::uint8_t>(1, 0x55));
  EXPECT_EQ(adapter.lostChanges(), 0u) << "the first frame's changes were on the wire already";
  PassWire(time, adapter);
  adapter.Write(std::vector<std::uint8_t>(3, 0x55));
  // Of thirty changes, the first is on the wire at once and sixteen wait.
  EXPECT_EQ(adapter.lostChanges(), 30u - 1u - 16u);
}

// The program's own: waits on the machine's clock.
TEST(VirtualSerialAdapter, OnTheMachinesClockDrainReturnsOnceTheLastByteHasLeft) {
  track::VirtualSerialAdapter adapter;
  adapter.Open(track::serial::kTrackBaud);
  adapter.Write(std::vector<std::uint8_t>(4, 0x55));
  adapter.Drain();
  EXPECT_GE(sys::MonotonicClock{}.Now(), adapter.wireEnd());
  EXPECT_EQ(adapter.queued(), 0u);
}

}  // namespace
