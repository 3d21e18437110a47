// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using track::LocomotiveState;
using track::VirtualDecoder;

constexpr std::int64_t kMs = 1'000'000;

// The lines as the bit layer writes them, with exact times: a one-bit is
// 2 then 3 for 58 µs each, a zero-bit for 100 µs each.
class ModelTrack {
 public:
  explicit ModelTrack(VirtualDecoder& decoder) : decoder_(decoder) {}

  void Bit(bool one) {
    const std::int64_t half = one ? 58'000 : 100'000;
    decoder_.OnLines(now_, 2);
    decoder_.OnLines(now_ + half, 3);
    now_ += 2 * half;
  }
  // The bytes, error byte added, then six zero-bits; returns the end of the
  // first half of the end bit, where a decoder has the packet.
  std::int64_t Packet(std::vector<std::uint8_t> bytes, int preamble = 18,
                      std::int64_t endBitSecondHalf = 58'000) {
    std::uint8_t check = 0;
    for (const auto byte : bytes) check ^= byte;
    bytes.push_back(check);
    for (int i = 0; i < preamble; ++i) Bit(true);
    for (const auto byte : bytes) {
      Bit(false);
      for (int i = 7; i >= 0; --i) Bit(((byte >> i) & 1) != 0);
    }
    const std::int64_t end = now_ + 58'000;
    decoder_.OnLines(now_, 2);
    decoder_.OnLines(end, 3);
    now_ = end + endBitSecondHalf;
    for (int i = 0; i < 6; ++i) Bit(false);
    return end;
  }
  void Zeros(int count) {
    for (int i = 0; i < count; ++i) Bit(false);
  }
  void Reset() { Packet({0x00, 0x00}); }
  std::int64_t Service(std::vector<std::uint8_t> bytes) { return Packet(std::move(bytes), 30); }
  void PowerCut() {
    decoder_.OnLines(now_, 0);
    now_ += 100 * kMs;
  }
  std::int64_t now() const { return now_; }

 private:
  VirtualDecoder& decoder_;
  std::int64_t now_ = 1'000 * kMs;
};

constexpr std::uint8_t kWriteCv1 = 0x7C;
constexpr std::uint8_t kVerifyCv1 = 0x74;
constexpr std::uint8_t kBitCv1 = 0x78;

TEST(VirtualDecoder, FollowsSpeedDirectionAndFunctionsAtItsAddressAndBroadcast) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Packet({0x03, 0x6B});  // 011 0 1011: forward, value 22, step 19
  track.Packet({0x03, 0x93});  // F0, F1, F2 on
  EXPECT_EQ(decoder.state(), (LocomotiveState{3, 19, true, {true, true, true}}));
  track.Packet({0x04, 0x62});  // another locomotive
  track.Packet({0x05, 0x80});
  EXPECT_EQ(decoder.state(), (LocomotiveState{3, 19, true, {true, true, true}}));
  track.Packet({0x03, 0x54});  // reverse, value 9, step 6
  track.Packet({0x03, 0x82});  // F2 alone
  EXPECT_EQ(decoder.state(), (LocomotiveState{3, 6, false, {false, false, true}}));
  track.Packet({0x00, 0x61});  // broadcast: stop at once, forward
  EXPECT_EQ(decoder.state().speedStep, 0);
  EXPECT_TRUE(decoder.state().forward);
  EXPECT_EQ(decoder.Describe(), "loco virtuelle : adresse 3, arrêt, marche avant, F2 allumée");
  EXPECT_EQ(decoder.badPackets(), 0);
}

TEST(VirtualDecoder, Follows128StepsAndEveryFunctionGroup) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Packet({0x03, 0x3F, 0x80 | 51});  // forward, step 50 of 126
  track.Packet({0x03, 0x90});             // F0
  track.Packet({0x03, 0xB8});             // F8
  EXPECT_EQ(decoder.Describe(),
            "loco virtuelle : adresse 3, vitesse 50 sur 126, marche avant, F0 F8 allumées");
  track.Packet({0x03, 0xA9});        // F9, F12
  track.Packet({0x03, 0xDE, 0x81});  // F13, F20
  track.Packet({0x03, 0xDF, 0x80});  // F28
  track.Packet({0x03, 0xB0});        // F5 to F8 off
  track.Packet({0x03, 0x3F, 127});   // reverse, step 126
  LocomotiveState expected{3, 126, false, {true}, 126};
  for (const int function : {9, 12, 13, 20, 28})
    expected.functions[static_cast<std::size_t>(function)] = true;
  EXPECT_EQ(decoder.state(), expected);
  track.Packet({0x03, 0x3F, 0x01});  // stop at once
  EXPECT_EQ(decoder.state().speedStep, 0);
  track.Packet({0x03, 0x6B});  // back to 28 steps: step 19
  EXPECT_EQ(decoder.state().topStep, 28);
  EXPECT_EQ(decoder.state().speedStep, 19);
  track.Packet({0x03, 0xDF, 0x00});
  track.Packet({0x03, 0x80});
  EXPECT_THAT(decoder.Describe(), ::testing::EndsWith("F9 F12 F13 F20 allumées"));
}

TEST(VirtualDecoder, TakesACvWrittenOnTheMainTrackFromTwoIdenticalPackets) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Packet({0x03, 0xEC, 0x02, 10});  // CV 3 = 10
  EXPECT_EQ(decoder.cv(3), 4) << "one packet";
  track.Packet({0x04, 0xEC, 0x02, 10});
  track.Packet({0x03, 0xEC, 0x02, 10});
  EXPECT_EQ(decoder.cv(3), 4) << "a packet to another between the two";
  track.Packet({0x03, 0xEC, 0x02, 10});
  EXPECT_EQ(decoder.cv(3), 10);
  track.Packet({0x03, 0xE8, 28, 0xFD});  // bit 5 of CV 29 set
  track.Packet({0x03, 0xE8, 28, 0xFD});
  EXPECT_EQ(decoder.cv(29), 6 | 0x20);
  EXPECT_THAT(decoder.Describe(), ::testing::StartsWith("loco virtuelle : adresse 3 (longue)"))
      << "CV 17 and 18 hold the long address 3 from the factory";
}

// The end bit's second half ends where the first zero-bit after the packet
// begins: 70 µs is too long for a one half, and the packet is lost.
TEST(VirtualDecoder, RefusesAPacketWhoseEndBitsSecondHalfIsNoOneHalf) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Packet({0x03, 0x6B}, 18, 70'000);
  EXPECT_EQ(decoder.state().speedStep, 0);
  EXPECT_EQ(decoder.badPackets(), 1);
  track.Packet({0x03, 0x6B}, 18, 63'000);
  EXPECT_EQ(decoder.state().speedStep, 19);
  EXPECT_EQ(decoder.goodPackets(), 1);
}

TEST(VirtualDecoder, TakesCv1OnlyFromTwoIdenticalWritesInServiceMode) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Service({kWriteCv1, 0x00, 0x05});
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 3) << "not in service mode: no reset came first";
  track.Reset();
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 3) << "one write";
  track.Service({kWriteCv1, 0x00, 0x06});
  EXPECT_EQ(decoder.state().address, 3) << "two writes that differ";
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 3);
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 5);
  EXPECT_EQ(decoder.answers(), 1) << "the write is answered";
  track.PowerCut();
  track.Packet({0x05, 0x81});
  track.Packet({0x03, 0x90});
  EXPECT_EQ(decoder.state().functions, (LocomotiveState{5, 0, true, {false, true}}.functions))
      << "it answers at 5, not at 3";
  EXPECT_FALSE(decoder.inServiceMode());
}

TEST(VirtualDecoder, AnswersAMatchingVerifyFor6MsBeginning1MsAfterThePacket) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Reset();
  const std::int64_t end = track.Service({kVerifyCv1, 0x00, 0x03});
  for (int i = 0; i < 80; ++i) track.Bit(false);  // the decoder sees time pass
  EXPECT_FALSE(decoder.Answering(end + kMs - 1));
  EXPECT_TRUE(decoder.Answering(end + kMs));
  EXPECT_TRUE(decoder.Answering(end + 7 * kMs - 1));
  EXPECT_FALSE(decoder.Answering(end + 7 * kMs));
}

struct VerifyCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  bool answered;
};

void PrintTo(const VerifyCase& test, std::ostream* out) { *out << test.what; }

class Verifies : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verifies, AreAnsweredOnlyWhenTheyMatchCv1) {
  VirtualDecoder decoder(5);  // 00000101
  ModelTrack track(decoder);
  track.Reset();
  const std::int64_t end = track.Service(GetParam().bytes);
  for (int i = 0; i < 80; ++i) track.Bit(false);
  EXPECT_EQ(decoder.Answering(end + 2 * kMs), GetParam().answered);
  EXPECT_EQ(decoder.state().address, 5);
}

INSTANTIATE_TEST_SUITE_P(Cv1Is5, Verifies,
                         ::testing::Values(VerifyCase{"byte 5", {kVerifyCv1, 0x00, 0x05}, true},
                                           VerifyCase{"byte 3", {kVerifyCv1, 0x00, 0x03}, false},
                                           VerifyCase{
                                               "byte 5 of CV 2", {kVerifyCv1, 0x01, 0x05}, false},
                                           VerifyCase{"bit 0 is 1", {kBitCv1, 0x00, 0xE8}, true},
                                           VerifyCase{"bit 1 is 1", {kBitCv1, 0x00, 0xE9}, false},
                                           VerifyCase{"bit 1 is 0", {kBitCv1, 0x00, 0xE1}, true},
                                           VerifyCase{"bit 2 is 1", {kBitCv1, 0x00, 0xEA}, true},
                                           VerifyCase{"bit 7 is 1", {kBitCv1, 0x00, 0xEF}, false}));

TEST(VirtualDecoder, OutsideServiceModeAVerifyIsNoQuestion) {
  VirtualDecoder decoder(5);
  ModelTrack track(decoder);
  const std::int64_t end = track.Service({kVerifyCv1, 0x00, 0x05});
  for (int i = 0; i < 80; ++i) track.Bit(false);
  EXPECT_FALSE(decoder.Answering(end + 2 * kMs));
}

TEST(VirtualDecoder, ToldNotToAnswerItStillTakesTheWrite) {
  VirtualDecoder decoder(3, false);
  ModelTrack track(decoder);
  track.Reset();
  track.Service({kWriteCv1, 0x00, 0x05});
  const std::int64_t end = track.Service({kWriteCv1, 0x00, 0x05});
  track.Service({kVerifyCv1, 0x00, 0x05});
  for (int i = 0; i < 80; ++i) track.Bit(false);
  EXPECT_EQ(decoder.state().address, 5);
  EXPECT_FALSE(decoder.Answering(end + 2 * kMs));
  EXPECT_EQ(decoder.answers(), 0);
}

TEST(VirtualDecoder, ABadPacketIsRefused) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  for (int i = 0; i < 18; ++i) track.Bit(true);
  for (const std::uint8_t byte :
       std::initializer_list<std::uint8_t>{0x03, 0x6B, 0x00}) {  // wrong error byte
    track.Bit(false);
    for (int i = 7; i >= 0; --i) track.Bit(((byte >> i) & 1) != 0);
  }
  track.Bit(true);
  track.Packet({0x03, 0x90});
  EXPECT_EQ(decoder.badPackets(), 1);
  EXPECT_EQ(decoder.state().speedStep, 0);
  EXPECT_TRUE(decoder.state().functions[0]);
}

}  // namespace

namespace {

// Refused packets are no valid packets: the time they take counts toward
// the 20 ms after which the decoder leaves service mode. A write after 9
// good ones is refused, as a decoder takes a packet after 10 at least.
TEST(VirtualDecoder, AWriteWithTooShortAPreambleIsRefusedAndDoesNotKeepItInServiceMode) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Reset();
  for (int i = 0; i < 3; ++i) track.Packet({kWriteCv1, 0x00, 0x05}, 9);
  EXPECT_EQ(decoder.state().address, 3);
  EXPECT_EQ(decoder.badPackets(), 3);
  EXPECT_FALSE(decoder.inServiceMode()) << "20 ms have passed since the reset";
  track.Service({kWriteCv1, 0x00, 0x05});
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 3) << "outside service mode, packets to locomotive 124";
  EXPECT_EQ(decoder.lateServicePackets(), 2);
  EXPECT_THAT(decoder.Describe(),
              ::testing::EndsWith("fonctions éteintes ; 2 paquets de service ignorés, arrivés plus "
                                  "de 20 ms après le dernier paquet valide, quand le décodeur "
                                  "avait déjà quitté le mode service"));
  track.Reset();
  track.Service({kWriteCv1, 0x00, 0x05});
  track.Service({kWriteCv1, 0x00, 0x05});
  EXPECT_EQ(decoder.state().address, 5) << "a reset puts it back in service mode";
}

// A decoder takes a packet after 10 good ones, as some do, and may ask no
// more than 12: a write short of the 20 a command station must send in
// service mode still reaches it.
TEST(VirtualDecoder, TakesAWriteAsADecoderDoesWhateverTheStationOwedItsPreamble) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  track.Reset();
  track.Packet({kWriteCv1, 0x00, 0x05}, 10);
  track.Packet({kWriteCv1, 0x00, 0x05}, 12);
  EXPECT_EQ(decoder.state().address, 5);
  EXPECT_EQ(decoder.badPackets(), 0);
}

struct LapseCase {
  const char* what;
  int zerosAfterReset;  // zero-bits of 200 µs between the reset and the first write
  int zerosAfterWrite;  // and between the two writes
  bool taken;
};

void PrintTo(const LapseCase& test, std::ostream* out) { *out << test.what; }

class LeavesServiceMode : public ::testing::TestWithParam<LapseCase> {};

// A reset, then two identical writes, each packet after the one before by
// what the zero-bits between them make it. The decoder holds its clock from
// end bit to end bit.
TEST_P(LeavesServiceMode, TwentyMillisecondsAfterTheLastValidPacket) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  const std::int64_t reset = track.Packet({0x00, 0x00});
  track.Zeros(GetParam().zerosAfterReset);
  const std::int64_t first = track.Service({kWriteCv1, 0x00, 0x05});
  track.Zeros(GetParam().zerosAfterWrite);
  const std::int64_t second = track.Service({kWriteCv1, 0x00, 0x05});
  const bool within = first - reset <= 20 * kMs && second - first <= 20 * kMs;
  ASSERT_EQ(within, GetParam().taken) << "the case's own spacing";
  EXPECT_EQ(decoder.state().address, GetParam().taken ? 5 : 3);
  EXPECT_EQ(decoder.lateServicePackets(), GetParam().taken ? 0 : 1 + (first - reset > 20 * kMs));
}

// Here a write packet with its six zero-bits after it lasts 11 ms, so that
// 45 more zero-bits put two end bits 20 ms apart, less 12 µs.
INSTANTIATE_TEST_SUITE_P(Spacings, LeavesServiceMode,
                         ::testing::Values(LapseCase{"close together", 0, 0, true},
                                           LapseCase{"the writes 19.8 ms apart", 0, 44, true},
                                           LapseCase{"the writes 20.2 ms apart", 0, 46, false},
                                           LapseCase{"the first write 20.2 ms after the reset", 46,
                                                     0, false},
                                           LapseCase{"both late", 60, 60, false}));

}  // namespace

namespace {

// A direct-mode packet's three bytes: 0111CCAA AAAAAAAA DDDDDDDD, CC 01
// verify, 11 write, 10 bit manipulation, of CV `cv`.
std::vector<std::uint8_t> Direct(int cc, int cv, std::uint8_t data) {
  return {static_cast<std::uint8_t>(0x70 | cc << 2 | (cv - 1) >> 8),
          static_cast<std::uint8_t>((cv - 1) & 0xFF), data};
}
constexpr int kVerifyByte = 0b01;
constexpr int kWriteByte = 0b11;
constexpr int kBit = 0b10;

// Whether the decoder answers the verify, alone after a reset.
bool Answers(VirtualDecoder& decoder, ModelTrack& track, std::vector<std::uint8_t> verify) {
  track.Reset();
  const std::int64_t end = track.Service(std::move(verify));
  for (int i = 0; i < 80; ++i) track.Bit(false);
  return decoder.Answering(end + 2 * kMs);
}

// Two identical write packets after a reset; whether it answered.
bool Writes(VirtualDecoder& decoder, ModelTrack& track, std::vector<std::uint8_t> write) {
  track.Reset();
  track.Service(write);
  const std::int64_t end = track.Service(write);
  for (int i = 0; i < 80; ++i) track.Bit(false);
  return decoder.Answering(end + 2 * kMs);
}

TEST(VirtualDecoderCvs, HoldBelievableFactoryValuesThatAnyVerifyReaches) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  EXPECT_TRUE(Answers(decoder, track, Direct(kVerifyByte, 29, 6)));
  EXPECT_FALSE(Answers(decoder, track, Direct(kVerifyByte, 29, 7)));
  EXPECT_TRUE(Answers(decoder, track, Direct(kVerifyByte, 8, 13)));
  EXPECT_TRUE(Answers(decoder, track, Direct(kVerifyByte, 1024, 0)));
  EXPECT_TRUE(Answers(decoder, track, Direct(kBit, 29, 0xE9))) << "bit 1 of CV 29 is 1";
  EXPECT_TRUE(Answers(decoder, track, Direct(kBit, 29, 0xE5))) << "bit 5 of CV 29 is 0";
  EXPECT_FALSE(Answers(decoder, track, Direct(kBit, 29, 0xED))) << "bit 5 of CV 29 is 1";
  EXPECT_EQ(decoder.cv(7), track::VirtualCvs::kVersion);
  EXPECT_EQ(decoder.cv(17), 192);
}

TEST(VirtualDecoderCvs, TakeByteAndBitWritesToAnyCvFromTwoIdenticalPackets) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  EXPECT_TRUE(Writes(decoder, track, Direct(kWriteByte, 2, 40)));
  EXPECT_EQ(decoder.cv(2), 40);
  EXPECT_TRUE(Writes(decoder, track, Direct(kBit, 29, 0xF8)));  // bit 0 set
  EXPECT_EQ(decoder.cv(29), 7);
  EXPECT_TRUE(Writes(decoder, track, Direct(kBit, 29, 0xF1)));  // bit 1 cleared
  EXPECT_EQ(decoder.cv(29), 5);
  track.Reset();
  track.Service(Direct(kWriteByte, 1000, 9));
  EXPECT_EQ(decoder.cv(1000), 0) << "one packet is no write";
}

TEST(VirtualDecoderCvs, RefuseTheVersionAndTheMakerUnlessEightResetsThemAll) {
  VirtualDecoder decoder(5);
  ModelTrack track(decoder);
  EXPECT_FALSE(Writes(decoder, track, Direct(kWriteByte, 7, 1)));
  EXPECT_FALSE(Writes(decoder, track, Direct(kBit, 7, 0xF8)));
  EXPECT_FALSE(Writes(decoder, track, Direct(kWriteByte, 8, 9)));
  EXPECT_EQ(decoder.cv(7), track::VirtualCvs::kVersion);
  EXPECT_EQ(decoder.cv(8), 13);
  ASSERT_TRUE(Writes(decoder, track, Direct(kWriteByte, 29, 38)));
  ASSERT_TRUE(Writes(decoder, track, Direct(kWriteByte, 300, 1)));
  EXPECT_TRUE(Writes(decoder, track, Direct(kWriteByte, 8, 8))) << "the reset is answered";
  EXPECT_EQ(decoder.cv(1), 3) << "the factory's address, not the one it started with";
  EXPECT_EQ(decoder.cv(8), 13);
  EXPECT_EQ(decoder.cv(29), 6);
  EXPECT_EQ(decoder.cv(300), 0);
  EXPECT_EQ(decoder.state().address, 3);
}

TEST(VirtualDecoderCvs, TheLongAddressDrivesOnceCv29SelectsIt) {
  VirtualDecoder decoder(3);
  ModelTrack track(decoder);
  ASSERT_TRUE(Writes(decoder, track, Direct(kWriteByte, 17, 196)));
  ASSERT_TRUE(Writes(decoder, track, Direct(kWriteByte, 18, 210)));
  track.Packet({0xC4, 0xD2, 0x6B});
  EXPECT_EQ(decoder.state().speedStep, 0) << "CV 29 keeps the short address in use";
  ASSERT_TRUE(Writes(decoder, track, Direct(kBit, 29, 0xFD)));  // bit 5 set
  EXPECT_EQ(decoder.state().address, 1234);
  track.Packet({0x03, 0x6B});
  EXPECT_EQ(decoder.state().speedStep, 0) << "the short address is no longer its own";
  track.Packet({0xC4, 0xD3, 0x6B});
  EXPECT_EQ(decoder.state().speedStep, 0) << "long address 1235";
  track.Packet({0xC4, 0xD2, 0x6B});  // 1234: forward, step 19
  track.Packet({0xC4, 0xD2, 0x90});  // F0
  EXPECT_EQ(decoder.state(), (LocomotiveState{1234, 19, true, {true, false, false}}));
  EXPECT_EQ(decoder.Describe(),
            "loco virtuelle : adresse 1234 (longue), vitesse 19 sur 28, marche avant, F0 allumée");
  ASSERT_TRUE(Writes(decoder, track, Direct(kBit, 29, 0xF5)));  // bit 5 cleared
  track.Packet({0x03, 0x54});
  EXPECT_EQ(decoder.state().speedStep, 6) << "back on its short address";
  EXPECT_EQ(decoder.badPackets(), 0);
}

}  // namespace
