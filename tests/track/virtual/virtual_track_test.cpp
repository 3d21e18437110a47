// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual decoder reading the program's own bit layer: packets sent
// through the clock-timed signal, the program's default, on the virtual
// port with real half-bit timing, and
// its answers heard through the status register while the verify's zero-bits
// go out. The machine is shared and noisy and may spoil a packet now and
// then; a run in which the decoder did not receive every packet whole
// proves nothing about what it does with them, so such a run is made again,
// a few times at most. These tests run alone, at real speed.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "track/ack/listening.h"
#include "track/port/track_port.h"
#include "track/signal/clocked_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using dcc::BitCells;

constexpr int kAttempts = 8;

// Between two attempts: a busy stretch of the machine often lasts a while.
void PauseBeforeAnotherAttempt() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// A virtual port whose decoder holds address 3, heard on `line`.
struct VirtualTrack {
  explicit VirtualTrack(const char* line = "ack", bool answers = true)
      : VirtualTrack(*track::ParseAckLine(line), answers) {}
  VirtualTrack(track::AckLine line, bool answers)
      : ack(line),
        virtualPort(new track::VirtualPort(line, 3, answers)),
        port(std::unique_ptr<track::Port>(virtualPort)) {
    signal.Start({});
  }

  track::AckLine ack;
  track::VirtualPort* virtualPort;
  track::TrackPort port;
  track::ClockedTrackSignal signal{port};
  track::TrackListening listening{port, signal, ack};

  void Send(std::vector<BitCells> bytes, int preamble = 18, int times = 1, int gap = 20) {
    BitCells check{};
    for (const auto& byte : bytes) {
      for (std::size_t i = 0; i < check.size(); ++i)
        check[i] = static_cast<std::int16_t>(check[i] ^ byte[i]);
    }
    bytes.push_back(check);
    for (int i = 0; i < times; ++i) {
      signal.SendPacket(preamble, bytes);
      signal.SendGap(gap);
    }
  }
  // Service mode as a decoder that leaves it after 20 ms without a packet
  // wants it: packets close together, none held back long.
  void Reset(int times = 3) {
    signal.LimitPacketDelay(service_mode::kMostServicePacketDelay);
    Send({BitCells{}, BitCells{}}, 18, times, service_mode::kServiceMode.zeroBitsAfter);
  }
  void WriteCv1(std::uint8_t value) {
    std::vector<BitCells> packet = service_mode::WriteBytePacket(1, value);
    packet.pop_back();  // Send adds the check byte
    Send(packet, 30, 1, service_mode::kServiceMode.zeroBitsAfter);
  }
  const track::VirtualDecoder& decoder() { return virtualPort->decoder(); }
};

TEST(VirtualTrack, TheDecoderFollowsSpeedAndFunctionsSentByTheBitLayer) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    VirtualTrack track;
    track.Send({service_mode::ByteCells(3), service_mode::ByteCells(0x6B)}, 18, 3);
    track.Send({service_mode::ByteCells(3), service_mode::ByteCells(0x92)}, 18, 3);
    track.Send({service_mode::ByteCells(4), service_mode::ByteCells(0x80)}, 18, 3);
    track.signal.WriteLines(0);
    // Each packet goes out three times: one whole copy of each is enough.
    const track::LocomotiveState expected{3, 19, true, {true, false, true}};
    const bool whole = track.decoder().goodPackets() == 9;
    if (!whole && track.decoder().state() != expected && attempt < kAttempts) {
      PauseBeforeAnotherAttempt();
      continue;
    }
    EXPECT_EQ(track.decoder().state(), expected)
        << track.decoder().goodPackets() << " good packets of 9";
    EXPECT_EQ(track.decoder().Describe(),
              "loco virtuelle : adresse 3, vitesse 19 sur 28, marche avant, F0 F2 allumées");
    return;
  }
}

TEST(VirtualTrack, Cv1TakesTheAddressOnlyAfterTwoIdenticalWritePackets) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    VirtualTrack track;
    track.Reset();
    track.WriteCv1(5);
    track.Reset(1);
    track.WriteCv1(5);
    const int afterSingles = track.decoder().state().address;
    track.WriteCv1(5);
    track.signal.WriteLines(0);
    if (track.decoder().goodPackets() != 7 && attempt < kAttempts) {
      PauseBeforeAnotherAttempt();
      continue;
    }
    EXPECT_EQ(afterSingles, 3) << "two writes apart are no pair";
    EXPECT_EQ(track.decoder().state().address, 5);
    return;
  }
}

TEST(VirtualTrack, OnlyAMatchingVerifyIsAnsweredOnTheAckLine) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    VirtualTrack track;
    service_mode::ServiceTrack service(track.signal, track.listening);
    const auto ask = [&service](const std::vector<BitCells>& packet) {
      return service.Ask(packet, "la vérification");
    };
    const auto five = ask(service_mode::VerifyBytePacket(1, 5));
    const auto three = ask(service_mode::VerifyBytePacket(1, 3));
    const auto bitZero = ask(service_mode::VerifyBitPacket(1, 0, true));
    const auto bitTwo = ask(service_mode::VerifyBitPacket(1, 2, true));
    const auto cv29 = ask(service_mode::VerifyBytePacket(29, 6));
    track.signal.WriteLines(0);
    const int sent = 5 * service_mode::kServiceMode.packetsPerAsk();
    if (track.decoder().goodPackets() != sent && attempt < kAttempts) {
      PauseBeforeAnotherAttempt();
      continue;
    }
    EXPECT_EQ(five.heard, track::Heard::kLineNeverMoved);
    EXPECT_EQ(three.heard, track::Heard::kAnswer)
        << track.decoder().goodPackets() << " good packets of " << sent << ", "
        << track.decoder().answers() << " answers";
    EXPECT_GE(three.longest, 5 * track::kMillisecond);
    EXPECT_EQ(bitZero.heard, track::Heard::kAnswer);
    EXPECT_EQ(bitTwo.heard, track::Heard::kLineNeverMoved);
    EXPECT_EQ(cv29.heard, track::Heard::kAnswer);
    return;
  }
}

TEST(VirtualTrack, ADecoderToldNotToAnswerLeavesTheLineAtRest) {
  VirtualTrack track("!busy", false);
  service_mode::ServiceTrack service(track.signal, track.listening);
  const auto three = service.Ask(service_mode::VerifyBytePacket(1, 3), "la vérification");
  EXPECT_EQ(three.heard, track::Heard::kLineNeverMoved);
  EXPECT_EQ(track.decoder().answers(), 0);
}

}  // namespace

namespace {

// One packet with its check byte, its bits by their halves, timed by the
// clock as the port reads it; a half the machine stretches too far spoils
// it, and such a run is made again, a few times at most.
void SendByHand(track::VirtualPort& port, std::vector<std::uint8_t> bytes) {
  std::uint8_t check = 0;
  for (const auto byte : bytes) check ^= byte;
  bytes.push_back(check);
  const auto bit = [&port](bool one) {
    const auto half = std::chrono::microseconds(one ? 58 : 100);
    for (const std::uint8_t value : {std::uint8_t{2}, std::uint8_t{3}}) {
      port.Write(value);
      const auto until = std::chrono::steady_clock::now() + half;
      while (std::chrono::steady_clock::now() < until) {
      }
    }
  };
  for (int i = 0; i < 18; ++i) bit(true);
  for (const auto byte : bytes) {
    bit(false);
    for (int i = 7; i >= 0; --i) bit(((byte >> i) & 1) != 0);
  }
  bit(true);
  for (int i = 0; i < 4; ++i) bit(false);
}

void SquareWaveOffTheRails(track::VirtualPort& port) {
  for (int i = 0; i < 1000; ++i) port.Write(static_cast<std::uint8_t>(i % 2));  // D0 alone
}

// Through the program's own clock-timed signal, which plans its packets
// around the machine's stalls and says when one went out spoilt: a packet
// sent by hand meets a stall of this machine in most runs.
TEST(VirtualPortFeed, EachStatusReadEmptiesTheBufferForTheNextPacket) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Room for one packet of about 100 edges, not for two.
    auto* virtualPort = new track::VirtualPort(track::AckLine{}, 3, true, 160);
    track::TrackPort port{std::unique_ptr<track::Port>(virtualPort)};
    track::ClockedTrackSignal signal{port};
    signal.Start({});
    SquareWaveOffTheRails(*virtualPort);
    const auto send = [&signal](std::uint8_t instruction) {
      const std::vector<BitCells> bytes = {service_mode::ByteCells(3),
                                           service_mode::ByteCells(instruction),
                                           service_mode::ByteCells(3 ^ instruction)};
      const bool whole = signal.SendPacket(18, bytes);
      signal.SendGap(4);
      return whole;
    };
    bool whole = send(0x90);
    port.ReadStatus();
    whole = send(0x6B) && whole;
    port.CutTrackPower();
    if (!whole && attempt < kAttempts) {
      PauseBeforeAnotherAttempt();
      continue;
    }
    EXPECT_EQ(virtualPort->lostChanges(), 0u);
    EXPECT_EQ(virtualPort->decoder().state(),
              (track::LocomotiveState{3, 19, true, {true, false, false}}))
        << virtualPort->decoder().badPackets() << " bad packets";
    return;
  }
}

// A write never decodes: once the buffer is full, the changes are counted
// and dropped, and what the decoder then hears, cut short, is no packet.
TEST(VirtualPortFeed, AFullBufferDropsChangesAndNeverMakesAPacketOfWhatIsLeft) {
  track::VirtualPort port(track::AckLine{}, 3, true, 64);
  SquareWaveOffTheRails(port);
  SendByHand(port, {0x03, 0x90});
  SendByHand(port, {0x03, 0x6B});
  port.Write(0);
  // Two packets of 100 edges each and the cut, of which 63 found room.
  EXPECT_GT(port.lostChanges(), 100u);
  EXPECT_EQ(port.decoder().goodPackets(), 0);
  EXPECT_EQ(port.decoder().state(), track::VirtualDecoder(3).state());
}

}  // namespace
