// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/service_packets.h"

#include <gtest/gtest.h>

#include <functional>

#include "dcc/packet_bits.h"
#include "dcc/service_packets.h"
#include "tests/support/recorded_signal.h"

namespace {

std::string Text(const std::vector<dcc::BitCells>& packet) {
  std::string text;
  for (const auto& byte : packet)
    text += (text.empty() ? "" : " ") + testing_support::CellText(byte);
  return text;
}

struct PacketCase {
  const char* what;
  std::function<std::vector<dcc::BitCells>()> make;
  const char* bits;  // error byte last
};

void PrintTo(const PacketCase& test, std::ostream* out) { *out << test.what; }

class DirectModePackets : public ::testing::TestWithParam<PacketCase> {};

TEST_P(DirectModePackets, CarryTheInstructionTheCvNumberAndTheData) {
  EXPECT_EQ(Text(GetParam().make()), GetParam().bits);
}

using service_mode::VerifyBitPacket;
using service_mode::VerifyBytePacket;
using service_mode::WriteBitPacket;
using service_mode::WriteBytePacket;

INSTANTIATE_TEST_SUITE_P(
    Packets, DirectModePackets,
    ::testing::Values(PacketCase{"verify byte: CV 1 holds 5", [] { return VerifyBytePacket(1, 5); },
                                 "01110100 00000000 00000101 01110001"},
                      PacketCase{"write byte: CV 29 = 34", [] { return WriteBytePacket(29, 34); },
                                 "01111100 00011100 00100010 01000010"},
                      PacketCase{"verify bit: bit 5 of CV 29 is 1",
                                 [] { return VerifyBitPacket(29, 5, true); },
                                 "01111000 00011100 11101101 10001001"},
                      PacketCase{"write bit: bit 5 of CV 29 = 0",
                                 [] { return WriteBitPacket(29, 5, false); },
                                 "01111000 00011100 11110101 10010001"},
                      PacketCase{"the last CV, 1024, in both parts of the number",
                                 [] { return VerifyBytePacket(1024, 255); },
                                 "01110111 11111111 11111111 01110111"},
                      PacketCase{"CV 257: the ninth bit of the number",
                                 [] { return VerifyBitPacket(257, 0, false); },
                                 "01111001 00000000 11100000 10011001"},
                      PacketCase{"CV 17 = 196, the high byte of long address 1234",
                                 [] { return WriteBytePacket(17, 196); },
                                 "01111100 00010000 11000100 10101000"}));

// What the program sends, a decoder reads back as sent.
TEST(ServicePackets, ReadBackAsTheyWereMade) {
  using dcc::ServiceKind;
  struct ReadBack {
    std::vector<dcc::BitCells> packet;
    dcc::ServicePacket expected;
  };
  const std::vector<ReadBack> cases = {
      {VerifyBytePacket(1, 5), {ServiceKind::kVerifyByte, 1, 5}},
      {WriteBytePacket(1024, 200), {ServiceKind::kWriteByte, 1024, 200}},
      {VerifyBitPacket(257, 7, true), {ServiceKind::kVerifyBit, 257, 0b1110'1111, 7, true}},
      {WriteBitPacket(29, 0, false), {ServiceKind::kWriteBit, 29, 0b1111'0000, 0, false}},
      {{service_mode::kResetPacket.begin(), service_mode::kResetPacket.end()},
       {ServiceKind::kReset}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.packet));
    std::vector<std::uint8_t> bytes;
    for (const auto& cells : c.packet) bytes.push_back(dcc::ByteOnTrack(cells));
    EXPECT_EQ(dcc::ParseServicePacket(bytes), c.expected);
  }
}

TEST(ServicePackets, ResetIsThreeBytesOfZeros) {
  EXPECT_EQ(Text({service_mode::kResetPacket.begin(), service_mode::kResetPacket.end()}),
            "00000000 00000000 00000000");
}

}  // namespace
