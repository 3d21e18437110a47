// SPDX-License-Identifier: GPL-3.0-or-later
#include "dcc/service_packets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dcc/preambles.h"

namespace {

using dcc::ServiceKind;
using dcc::ServicePacket;

// The bytes given and their error byte.
std::vector<std::uint8_t> Packet(std::vector<std::uint8_t> bytes) {
  std::uint8_t error = 0;
  for (const auto byte : bytes) error = static_cast<std::uint8_t>(error ^ byte);
  bytes.push_back(error);
  return bytes;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  ServicePacket expected;
};

TEST(ParseServicePacket, TellsEachFormItsCvDataAndBit) {
  const std::vector<Case> cases = {
      {"reset", Packet({0b0000'0000, 0b0000'0000}), {ServiceKind::kReset}},
      {"idle", Packet({0b1111'1111, 0b0000'0000}), {}},
      {"speed to loco 3", Packet({0b0000'0011, 0b0110'0000}), {}},
      {"verify CV 1 = 3", Packet({0b0111'0100, 0b0000'0000, 3}), {ServiceKind::kVerifyByte, 1, 3}},
      {"write CV 1024 = 42",
       Packet({0b0111'1111, 0b1111'1111, 42}),
       {ServiceKind::kWriteByte, 1024, 42}},
      {"write CV 257 = 5",
       Packet({0b0111'1101, 0b0000'0000, 5}),
       {ServiceKind::kWriteByte, 257, 5}},
      {"verify bit 5 of CV 29 = 1",
       Packet({0b0111'1000, 28, 0b1110'1101}),
       {ServiceKind::kVerifyBit, 29, 0b1110'1101, 5, true}},
      {"write bit 3 of CV 1 = 0",
       Packet({0b0111'1000, 0, 0b1111'0011}),
       {ServiceKind::kWriteBit, 1, 0b1111'0011, 3, false}},
      {"bit manipulation without 111 in front",
       Packet({0b0111'1000, 0, 0b0101'0011}),
       {ServiceKind::kUnknownInstruction, 1, 0b0101'0011}},
      {"reserved instruction 00",
       Packet({0b0111'0000, 6, 9}),
       {ServiceKind::kUnknownInstruction, 7, 9}},
      {"0111xxxx in a packet of three bytes", Packet({0b0111'0100, 0b0110'0000}), {}},
      {"four bytes to a long address", Packet({0b1100'0001, 0b0000'0001, 0b0110'0000}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dcc::ParseServicePacket(c.bytes), c.expected);
  }
}

TEST(ParseServicePacket, TakesNoBytesAsNoServicePacket) {
  EXPECT_EQ(dcc::ParseServicePacket({}), ServicePacket{});
}

TEST(PreambleNeeded, IsTheLongPreambleForTheDirectModeFormOnly) {
  EXPECT_EQ(dcc::PreambleNeeded(Packet({0b0111'1100, 0, 5})), dcc::kLongPreamble);
  // A speed packet to loco 116 has the form too.
  EXPECT_EQ(dcc::PreambleNeeded(Packet({0b0111'0100, 0b0000'0000, 0b0110'0000})),
            dcc::kLongPreamble);
  EXPECT_EQ(dcc::PreambleNeeded(Packet({0b0111'0100, 0b0110'0000})), dcc::kPreambleNeeded);
  EXPECT_EQ(dcc::PreambleNeeded(Packet({0b0000'0000, 0b0000'0000})), dcc::kPreambleNeeded);
}

}  // namespace
