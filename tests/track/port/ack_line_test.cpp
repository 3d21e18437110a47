// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/ack_line.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>

#include "tests/support/recording_port.h"
#include "tests/support/temp_folder.h"
#include "track/ack/listening.h"
#include "track/port/port_error.h"
#include "track/port/ppdev_port.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using track::AckLine;
using track::StatusLine;

struct RegisterCase {
  const char* name;
  std::uint8_t status;  // as the port reads it
  bool active;
};

void PrintTo(const RegisterCase& test, std::ostream* out) {
  *out << test.name << " on 0x" << std::hex << int{test.status};
}

class ReadsTheLine : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(ReadsTheLine, FromTheStatusRegister) {
  const auto ack = track::ParseAckLine(GetParam().name);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->Active(GetParam().status), GetParam().active);
}

// 0x78 is a port with every input floating high: busy reads 0 there.
INSTANTIATE_TEST_SUITE_P(
    Registers, ReadsTheLine,
    ::testing::Values(RegisterCase{"ack", 0x78, true}, RegisterCase{"ack", 0x38, false},
                      RegisterCase{"!ack", 0x38, true}, RegisterCase{"busy", 0x78, true},
                      RegisterCase{"busy", 0xF8, false}, RegisterCase{"!busy", 0xF8, true},
                      RegisterCase{"paper", 0x58, false}, RegisterCase{"paper", 0x20, true},
                      RegisterCase{"select", 0x68, false}, RegisterCase{"!select", 0x68, true},
                      RegisterCase{"error", 0x70, false}, RegisterCase{"error", 0x08, true},
                      RegisterCase{"!error", 0xFF & ~0x08, true}));

TEST(AckLine, TheRegisterMadeForALineReadsBackOnThatLineAlone) {
  for (const char* name : {"ack", "!ack", "busy", "!busy", "paper", "!paper", "select", "!select",
                           "error", "!error"}) {
    const AckLine ack = *track::ParseAckLine(name);
    EXPECT_TRUE(ack.Active(ack.Register(true))) << name;
    EXPECT_FALSE(ack.Active(ack.Register(false))) << name;
    // Only the line itself moves; the other inputs float high.
    EXPECT_EQ(std::popcount(static_cast<unsigned>(ack.Register(true) ^ ack.Register(false))), 1)
        << name;
  }
}

TEST(AckLine, OnlyTheFiveStatusLinesAreNames) {
  for (const char* name : {"", "!", "ACK", "strobe", "!!ack", "ack!", "pin10", " ack"}) {
    EXPECT_FALSE(track::ParseAckLine(name).has_value()) << name;
  }
  const std::string choices = track::AckLineChoices();
  for (const char* said : {"ack (broche 10)", "busy (broche 11)", "paper (broche 12)",
                           "select (broche 13)", "error (broche 15)"}) {
    EXPECT_NE(choices.find(said), std::string::npos) << choices;
  }
}

// A serial port's status read is its modem pins, a bit set for a high pin:
// CTS 0x01, DSR 0x02, DCD 0x04, RI 0x08.
INSTANTIATE_TEST_SUITE_P(
    ModemPins, ReadsTheLine,
    ::testing::Values(RegisterCase{"cts", 0x0F, true}, RegisterCase{"cts", 0x0E, false},
                      RegisterCase{"!cts", 0x0E, true}, RegisterCase{"!cts", 0x01, false},
                      RegisterCase{"dsr", 0x0D, false}, RegisterCase{"dsr", 0x02, true},
                      RegisterCase{"!dsr", 0x0D, true}, RegisterCase{"dcd", 0x0B, false},
                      RegisterCase{"dcd", 0x04, true}, RegisterCase{"!dcd", 0x0B, true},
                      RegisterCase{"ri", 0x07, false}, RegisterCase{"ri", 0x08, true},
                      RegisterCase{"!ri", 0x0F, false}));

TEST(AckLine, AModemInputsRegisterMovesItsOwnPinWithTheOthersHigh) {
  for (const char* name : {"cts", "!cts", "dsr", "!dsr", "dcd", "!dcd", "ri", "!ri"}) {
    const AckLine ack = *track::ParseAckLine(name);
    EXPECT_TRUE(track::IsModemInput(ack.line)) << name;
    EXPECT_TRUE(ack.Active(ack.Register(true))) << name;
    EXPECT_FALSE(ack.Active(ack.Register(false))) << name;
    const unsigned both = ack.Register(true) | ack.Register(false);
    EXPECT_EQ(both, track::kIdleModemStatus) << name << ": no bit outside the four inputs";
    EXPECT_EQ(std::popcount(static_cast<unsigned>(ack.Register(true) ^ ack.Register(false))), 1)
        << name;
  }
}

TEST(AckLine, TheModemInputsAreNamedApartFromTheParallelPortsLines) {
  for (const char* name : {"CTS", "!!cts", "cts!", "rts", "dtr", "ring", "cd"}) {
    EXPECT_FALSE(track::ParseAckLine(name).has_value()) << name;
  }
  EXPECT_FALSE(track::IsModemInput(track::ParseAckLine("!error")->line));
  EXPECT_EQ(track::ModemLineChoices(), "cts, dsr, dcd, ri");
  EXPECT_EQ(track::AckLineChoices().find("cts"), std::string::npos) << track::AckLineChoices();
}

TEST(StatusRead, TheVirtualPortShowsItsLineAtRest) {
  for (const char* name : {"ack", "!busy", "error"}) {
    const AckLine ack = *track::ParseAckLine(name);
    track::VirtualPort port(ack);
    EXPECT_FALSE(ack.Active(port.ReadStatus())) << name;
  }
}

TEST(StatusRead, TheTrackPortOpensTheDriverAndPassesTheRegisterOn) {
  std::vector<std::uint8_t> writes;
  auto driver = std::make_unique<testing_support::RecordingPort>(writes);
  auto& recording = *driver;
  recording.status = 0x3F;
  track::TrackPort port(std::move(driver));
  EXPECT_EQ(port.ReadStatus(), 0x3F);
  EXPECT_EQ(recording.opens(), 1);
  EXPECT_TRUE(writes.empty()) << "reading writes nothing";
}

TEST(StatusRead, PpdevFailsNamingTheDeviceWhenTheRegisterCannotBeRead) {
  testing_support::TempFolder folder;
  track::PpdevPort port(folder / "parport5");
  try {
    port.ReadStatus();
    FAIL() << "no error";
  } catch (const track::PortError& error) {
    EXPECT_EQ(error.error(), EBADF);
    const std::string message = error.what();
    EXPECT_NE(message.find("parport5"), std::string::npos) << message;
    EXPECT_NE(message.find("lire l'état"), std::string::npos) << message;
  }
}

}  // namespace

namespace {

// The counted layer cannot take a reading out of a one half's wait, so it
// reads only after the edges that start zero halves, packets and gaps alike,
// and only while someone hears.
TEST(TrackListening, ReadsTheLineAfterEachEdgeThatStartsAZeroHalfWhileHeard) {
  std::vector<std::uint8_t> writes;
  auto driver = std::make_unique<testing_support::RecordingPort>(writes);
  auto& recording = *driver;
  const AckLine ack = *track::ParseAckLine("!busy");
  recording.status = ack.Register(true);
  track::TrackPort port(std::move(driver));
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(1));
  track::TrackListening listening(port, signal, ack);
  std::vector<track::AckSample> heard;
  heard.reserve(64);
  {
    const track::HearingScope hearing(listening, heard);
    // 1 1, start bit 0, 1 0000000, end bit 1: two writes a bit.
    const std::array<dcc::BitCells, 1> bytes{dcc::BitCells{1, 0, 0, 0, 0, 0, 0, 0}};
    signal.SendPacket(2, bytes);
  }
  std::vector<std::size_t> expected{5, 6};
  for (std::size_t write = 9; write <= 22; ++write) expected.push_back(write);
  EXPECT_EQ(recording.writesBeforeRead, expected);
  ASSERT_EQ(heard.size(), expected.size());
  for (const auto& sample : heard) EXPECT_TRUE(sample.active);
  EXPECT_LT(heard[0].time, heard[1].time);
  signal.SendGap(2);
  EXPECT_EQ(heard.size(), expected.size()) << "nobody hears any more";
  recording.status = ack.Register(false);
  track::SendGapListening(signal, listening, 1, heard);
  ASSERT_EQ(heard.size(), expected.size() + 2);
  EXPECT_FALSE(heard.back().active);
}

}  // namespace
