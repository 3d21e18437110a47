// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/meaning.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/track/decode/synthetic_trace.h"

namespace {

using decode_testing::WithErrorByte;

struct MeaningCase {
  std::string name;
  std::vector<std::uint8_t> bytes;  // error byte included
  int preamble;
  std::string meaning;
};

class PacketMeaning : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(PacketMeaning, ReadsAsTheStandardSays) {
  EXPECT_EQ(track::decode::DescribePacket(GetParam().bytes, GetParam().preamble),
            GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    NmraExamples, PacketMeaning,
    ::testing::Values(
        // The example of the baseline packet standard: locomotive 55, speed
        // step 6, forward: 00110111 01110100 01000011.
        MeaningCase{"Locomotive55Step6Forward",
                    {0x37, 0x74, 0x43},
                    14,
                    "loco 55 : vitesse 6 sur 28, marche avant"},
        MeaningCase{"Idle", {0xFF, 0x00, 0xFF}, 14, "repos"},
        MeaningCase{
            "DigitalDecoderReset", {0x00, 0x00, 0x00}, 20, "réinitialisation des décodeurs"},
        MeaningCase{"BroadcastStop", WithErrorByte({0x00, 0x60}), 14,
                    "diffusion à toutes les locos : arrêt, marche avant"},
        MeaningCase{"BroadcastEmergencyStop", WithErrorByte({0x00, 0x41}), 14,
                    "diffusion à toutes les locos : arrêt d'urgence, marche arrière"},
        MeaningCase{"LongAddress1000Reverse", WithErrorByte({0xC3, 0xE8, 0x4F}), 14,
                    "loco 1000 (adresse longue) : vitesse 27 sur 28, marche arrière"}),
    [](const auto& test) { return test.param.name; });

// What the program itself sends, with the cells of its operations.
INSTANTIATE_TEST_SUITE_P(
    ProgramPackets, PacketMeaning,
    ::testing::Values(
        MeaningCase{"StopForward", {0x03, 0x60, 0x63}, 18, "loco 3 : arrêt, marche avant"},
        MeaningCase{"StopReverse", WithErrorByte({0x03, 0x40}), 18,
                    "loco 3 : arrêt, marche arrière"},
        MeaningCase{"FirstStep", WithErrorByte({0x03, 0x62}), 18,
                    "loco 3 : vitesse 1 sur 28, marche avant"},
        MeaningCase{"SecondStepIsTheIntermediateBit", WithErrorByte({0x03, 0x72}), 18,
                    "loco 3 : vitesse 2 sur 28, marche avant"},
        MeaningCase{"TopStep", WithErrorByte({0x03, 0x7F}), 18,
                    "loco 3 : vitesse 28 sur 28, marche avant"},
        MeaningCase{"EmergencyStopWithIntermediateBit", WithErrorByte({0x03, 0x71}), 18,
                    "loco 3 : arrêt d'urgence, marche avant"},
        MeaningCase{"AllFunctionsOff",
                    {0x03, 0x80, 0x83},
                    18,
                    "loco 3 : fonctions F0 à F4 : toutes éteintes"},
        MeaningCase{"F0On", {0x03, 0x90, 0x93}, 18, "loco 3 : fonctions F0 à F4 : F0 allumée"},
        MeaningCase{
            "F0AndF1On", {0x03, 0x91, 0x92}, 18, "loco 3 : fonctions F0 à F4 : F0 et F1 allumées"},
        MeaningCase{"AllFunctionsOn", WithErrorByte({0x0F, 0x9F}), 18,
                    "loco 15 : fonctions F0 à F4 : F0, F1, F2, F3 et F4 allumées"},
        MeaningCase{"WriteAddress5IntoCv1",
                    {0x7C, 0x00, 0x05, 0x79},
                    30,
                    "mode service : écriture du CV 1 = 5"},
        MeaningCase{"VerifyCv1024", WithErrorByte({0x77, 0xFF, 0xFF}), 20,
                    "mode service : vérification du CV 1024 = 255"},
        MeaningCase{"WriteBit5OfCv29", WithErrorByte({0x78, 0x1C, 0xF5}), 20,
                    "mode service : écriture du bit 5 du CV 29 = 0"},
        MeaningCase{"VerifyBit0OfCv1", WithErrorByte({0x78, 0x00, 0xE8}), 20,
                    "mode service : vérification du bit 0 du CV 1 = 1"}),
    [](const auto& test) { return test.param.name; });

// What the station sends for the throttles: 128 steps, F0 to F28, CVs
// written on the main track.
INSTANTIATE_TEST_SUITE_P(
    StationPackets, PacketMeaning,
    ::testing::Values(
        MeaningCase{"Step50Of126Forward", WithErrorByte({0x03, 0x3F, 0xB3}), 14,
                    "loco 3 : vitesse 50 sur 126, marche avant"},
        MeaningCase{"LongAddress1000Step126Reverse", WithErrorByte({0xC3, 0xE8, 0x3F, 0x7F}), 14,
                    "loco 1000 (adresse longue) : vitesse 126 sur 126, marche arrière"},
        MeaningCase{"Stop128", WithErrorByte({0x03, 0x3F, 0x80}), 14,
                    "loco 3 : arrêt, marche avant"},
        MeaningCase{"EmergencyStop128", WithErrorByte({0x03, 0x3F, 0x01}), 14,
                    "loco 3 : arrêt d'urgence, marche arrière"},
        MeaningCase{"F8On", WithErrorByte({0x03, 0xB8}), 14,
                    "loco 3 : fonctions F5 à F8 : F8 allumée"},
        MeaningCase{
            "F9ToF12Off", {0x03, 0xA0, 0xA3}, 14, "loco 3 : fonctions F9 à F12 : toutes éteintes"},
        MeaningCase{"F13AndF20On", WithErrorByte({0x03, 0xDE, 0x81}), 14,
                    "loco 3 : fonctions F13 à F20 : F13 et F20 allumées"},
        MeaningCase{"F21On", WithErrorByte({0x03, 0xDF, 0x01}), 14,
                    "loco 3 : fonctions F21 à F28 : F21 allumée"},
        MeaningCase{"WriteCv1OnMain", WithErrorByte({0x03, 0xEC, 0x00, 0x01}), 14,
                    "loco 3 : voie principale : écriture du CV 1 = 1"},
        MeaningCase{"WriteBit5OfCv29OnMain", WithErrorByte({0xC4, 0xD2, 0xE8, 0x1C, 0xFD}), 14,
                    "loco 1234 (adresse longue) : voie principale : écriture du bit 5 du CV 29 = "
                    "1"}),
    [](const auto& test) { return test.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Others, PacketMeaning,
    ::testing::Values(
        // Without the long preamble of service mode: a loco at address 124.
        MeaningCase{"ShortPreambleIsNoServiceMode", {0x7C, 0x00, 0x05, 0x79}, 18, "autre"},
        MeaningCase{"AccessoryDecoder", {0x81, 0xF9, 0x78}, 14, "autre"},
        MeaningCase{"OperationsModeVerifyByte", WithErrorByte({0x03, 0xE4, 0x00, 0x01}), 14,
                    "autre"},
        MeaningCase{"OperationsModeBitVerify", WithErrorByte({0x03, 0xE8, 0x00, 0xE9}), 14,
                    "autre"},
        MeaningCase{"ReservedAddress", WithErrorByte({0xF0, 0x60}), 14, "autre"},
        MeaningCase{"TwoBytes", {0x03, 0x03}, 14, "autre"}),
    [](const auto& test) { return test.param.name; });

TEST(PacketMeaning, BadPacketMeansNothingUnlessOnlyItsPreambleWasShort) {
  track::decode::Packet packet;
  packet.data = {0x03, 0x60, 0x63};
  packet.size = 3;
  packet.preamble = 8;
  packet.fault = {track::decode::FaultKind::kErrorByte, 0, 0, 0x63};
  EXPECT_EQ(track::decode::DescribePacket(packet), "paquet défectueux");
  packet.fault = {track::decode::FaultKind::kShortPreamble, 0, 0, 8};
  EXPECT_EQ(track::decode::DescribePacket(packet), "loco 3 : arrêt, marche avant");
}

TEST(FaultReason, SaysItsCountsAndTimesInFrench) {
  using track::decode::FaultKind;
  EXPECT_EQ(track::decode::DescribeFault({FaultKind::kShortPreamble, 0, 0, 1, 10}),
            "préambule trop court : 1 bit à 1 au lieu d'au moins 10");
  EXPECT_EQ(track::decode::DescribeFault({FaultKind::kShortPreamble, 0, 0, 9, 10}),
            "préambule trop court : 9 bits à 1 au lieu d'au moins 10");
  EXPECT_EQ(track::decode::DescribeFault({FaultKind::kEndBit, 58'000'000, 70'500'000}),
            "bit de fin de 58,0 µs et 70,5 µs, pas un bit à 1 (deux demi-bits de 52 à 64 µs, "
            "6 µs d'écart au plus)");
  EXPECT_EQ(track::decode::DescribeFault({FaultKind::kZeroTooLong, 12'500'500'000, 0, 0}),
            "zéro de 12\u202f500,5 µs, plus long que 12\u202f000 µs");
}

}  // namespace
