// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/main_packets.h"

#include <gtest/gtest.h>

#include "tests/server/engine_rig.h"

namespace {

using namespace server;
using server_test::PacketText;

std::string Text(const PacketBytes& bytes) {
  std::string text;
  for (const auto& byte : bytes)
    text += (text.empty() ? "" : " ") + testing_support::CellText(byte);
  return text;
}

struct Expected {
  const char* what;
  PacketBytes made;
  std::vector<int> bytes;  // without the error byte
};

class MainPacket : public ::testing::TestWithParam<Expected> {};

TEST_P(MainPacket, CarriesTheBytesADecoderTakes) {
  EXPECT_EQ(Text(GetParam().made), PacketText(GetParam().bytes)) << GetParam().what;
}

constexpr FunctionMap F(int n) { return 1u << n; }

INSTANTIATE_TEST_SUITE_P(
    EveryKind, MainPacket,
    ::testing::Values(
        Expected{"short address, 128 steps",
                 SpeedPacket(3, SpeedMode::k128, 50, true),
                 {3, 0x3F, 0x80 | 51}},
        Expected{"128 steps at the top, reverse",
                 SpeedPacket(3, SpeedMode::k128, 126, false),
                 {3, 0x3F, 127}},
        Expected{"128 steps, stop", SpeedPacket(3, SpeedMode::k128, 0, true), {3, 0x3F, 0x80}},
        Expected{
            "128 steps, emergency stop", SpeedPacket(3, SpeedMode::k128, -1, false), {3, 0x3F, 1}},
        Expected{"long address 1234",
                 SpeedPacket(1234, SpeedMode::k128, 50, true),
                 {192 + (1234 >> 8), 1234 & 0xFF, 0x3F, 0x80 | 51}},
        Expected{
            "long address 128", SpeedPacket(128, SpeedMode::k128, 0, true), {192, 128, 0x3F, 0x80}},
        Expected{"long address 10239",
                 SpeedPacket(10239, SpeedMode::k128, 0, true),
                 {192 + 39, 255, 0x3F, 0x80}},
        Expected{
            "short address 127", SpeedPacket(127, SpeedMode::k128, 0, true), {127, 0x3F, 0x80}},
        // 01DCSSSS, the speed value C + 2 × SSSS: 4 to 31 for steps 1 to 28.
        Expected{"28 steps, the slowest speed is step 1",
                 SpeedPacket(3, SpeedMode::k28, 1, true),
                 {3, 0b0110'0010}},
        Expected{"28 steps, the top", SpeedPacket(3, SpeedMode::k28, 126, true), {3, 0b0111'1111}},
        Expected{"28 steps, speed 63 is step 14",
                 SpeedPacket(3, SpeedMode::k28, 63, false),
                 {3, 0b0101'1000}},
        Expected{"28 steps, stop", SpeedPacket(3, SpeedMode::k28, 0, false), {3, 0b0100'0000}},
        Expected{
            "28 steps, emergency stop", SpeedPacket(3, SpeedMode::k28, -1, true), {3, 0b0110'0001}},
        Expected{
            "F0 and F1 to F4", FunctionPacket(3, 0, F(0) | F(1) | F(4) | F(5)), {3, 0b1001'1001}},
        Expected{"F5 to F8", FunctionPacket(3, 1, F(5) | F(8) | F(9)), {3, 0b1011'1001}},
        Expected{"F9 to F12", FunctionPacket(3, 2, F(9) | F(12) | F(13)), {3, 0b1010'1001}},
        Expected{"F13 to F20", FunctionPacket(3, 3, F(13) | F(20) | F(21)), {3, 0xDE, 0x81}},
        Expected{"F21 to F28", FunctionPacket(1234, 4, F(21) | F(28)), {196, 210, 0xDF, 0x81}},
        // 1110CCVV VVVVVVVV DDDDDDDD, the CV less one.
        Expected{"write CV 3 on main", CvWritePacket(3, 3, 10), {3, 0b1110'1100, 2, 10}},
        Expected{"write CV 1024 on main",
                 CvWritePacket(1234, 1024, 255),
                 {196, 210, 0b1110'1111, 255, 255}},
        Expected{"write bit 5 of CV 29 on main",
                 CvBitWritePacket(3, 29, 5, true),
                 {3, 0b1110'1000, 28, 0b1111'1101}},
        Expected{"clear bit 0 of CV 1 on main",
                 CvBitWritePacket(3, 1, 0, false),
                 {3, 0b1110'1000, 0, 0b1111'0000}},
        Expected{"idle", IdlePacket(), {0xFF, 0}},
        Expected{"broadcast stop", BroadcastStopPacket(), {0, 0b0100'0001}}));

TEST(FunctionGroups, EachFunctionGoesInItsGroup) {
  const std::vector<std::pair<int, int>> groups{{0, 0},  {4, 0},  {5, 1},  {8, 1},  {9, 2},
                                                {12, 2}, {13, 3}, {20, 3}, {21, 4}, {28, 4}};
  for (const auto& [function, group] : groups) EXPECT_EQ(GroupOf(function), group) << function;
}

TEST(FunctionGroups, AClientsInstructionSetsItsGroupAlone) {
  const GroupSetting one = GroupFromInstruction(0b1001'0001, 0);
  EXPECT_EQ(one.mask, 0b11111u);
  EXPECT_EQ(one.values, F(0) | F(1));
  const GroupSetting five = GroupFromInstruction(0b1011'1000, 0);
  EXPECT_EQ(five.mask, 0b1111u << 5);
  EXPECT_EQ(five.values, F(8));
  const GroupSetting nine = GroupFromInstruction(0b1010'0001, 0);
  EXPECT_EQ(nine.mask, 0b1111u << 9);
  EXPECT_EQ(nine.values, F(9));
  const GroupSetting thirteen = GroupFromInstruction(0xDE, 0x80);
  EXPECT_EQ(thirteen.mask, 0xFFu << 13);
  EXPECT_EQ(thirteen.values, F(20));
  const GroupSetting twentyOne = GroupFromInstruction(0xDF, 0x01);
  EXPECT_EQ(twentyOne.mask, 0xFFu << 21);
  EXPECT_EQ(twentyOne.values, F(21));
}

}  // namespace
