// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/track/serial/recording_serial_device.h"
#include "track/port/port_error.h"
#include "track/port/track_port.h"
#include "track/serial/serial_rate.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing_support::RecordingSerialDevice;
using track::serial::PowerLine;
using track::serial::SerialPort;
using Calls = std::vector<std::string>;

// A port over a recording device, opened, with the calls of the open
// forgotten.
struct OpenPort {
  explicit OpenPort(PowerLine power) {
    auto owned = std::make_unique<RecordingSerialDevice>(calls);
    device = owned.get();
    port = std::make_unique<SerialPort>(std::move(owned), power);
    port->Open();
    calls.clear();
  }
  Calls calls;
  RecordingSerialDevice* device = nullptr;
  std::unique_ptr<SerialPort> port;
};

struct ValueCase {
  const char* power;
  std::uint8_t value;
  Calls calls;
};

void PrintTo(const ValueCase& test, std::ostream* out) {
  *out << test.power << " with " << int{test.value};
}

class EachValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EachValue, SetsTheLinesInThatOrder) {
  OpenPort open(*track::serial::ParsePowerLine(GetParam().power));
  open.port->Write(GetParam().value);
  EXPECT_THAT(open.calls, ElementsAreArray(GetParam().calls));
}

// A cut drops the power before anything else, then throws the unsent bytes
// away, then sets TX for D0: low for 0 (a break), let go high for 1. The
// power goes on with TX let go to the bytes, and never without a power line.
INSTANTIATE_TEST_SUITE_P(Values, EachValue,
                         ::testing::Values(ValueCase{"rts", 0, {"rts low", "discard", "tx low"}},
                                           ValueCase{"rts", 1, {"rts low", "discard", "tx let go"}},
                                           ValueCase{"rts", 2, {"tx let go", "rts high"}},
                                           ValueCase{"rts", 3, {"tx let go", "rts high"}},
                                           ValueCase{"!rts", 0, {"rts high", "discard", "tx low"}},
                                           ValueCase{"!rts", 3, {"tx let go", "rts low"}},
                                           ValueCase{"dtr", 1, {"dtr low", "discard", "tx let go"}},
                                           ValueCase{"dtr", 3, {"tx let go", "dtr high"}},
                                           ValueCase{"!dtr", 0, {"dtr high", "discard", "tx low"}},
                                           ValueCase{"!dtr", 2, {"tx let go", "dtr low"}},
                                           ValueCase{"none", 0, {"discard", "tx low"}},
                                           ValueCase{"none", 1, {"discard", "tx let go"}},
                                           ValueCase{"none", 3, {"tx let go"}}));

TEST(SerialPort, OpensAtTheTrackRateAndDropsThePowerAtOnce) {
  for (const auto& [power, pin] : {std::pair{"rts", "rts low"}, std::pair{"!rts", "rts high"},
                                   std::pair{"dtr", "dtr low"}, std::pair{"!dtr", "dtr high"}}) {
    Calls calls;
    SerialPort port(std::make_unique<RecordingSerialDevice>(calls),
                    *track::serial::ParsePowerLine(power));
    port.Open();
    EXPECT_THAT(calls, ElementsAre("open 17241", pin)) << power;
    EXPECT_EQ(port.rate(), track::serial::RateOfBaud(17'241));
  }
}

TEST(SerialPort, WithoutAPowerLineNoPinIsEverTouched) {
  Calls calls;
  auto owned = std::make_unique<RecordingSerialDevice>(calls);
  SerialPort port(std::move(owned), PowerLine{PowerLine::Kind::kNone, false});
  port.Open();
  for (const std::uint8_t value : {track::kPowerOff, track::kTestLevel, track::kSignalLow,
                                   track::kSignalHigh, track::kPowerOff}) {
    port.Write(value);
  }
  port.WriteFromTrap(0);
  for (const auto& call : calls) {
    EXPECT_THAT(call, Not(HasSubstr("rts")));
    EXPECT_THAT(call, Not(HasSubstr("dtr")));
  }
}

TEST(SerialPort, ATrapCutsThePowerAndThrowsTheQueueAwayWhateverTheValue) {
  for (const std::uint8_t value : {track::kPowerOff, track::kSignalHigh}) {
    OpenPort open(PowerLine{PowerLine::Kind::kRts, false});
    open.port->WriteFromTrap(value);
    EXPECT_THAT(open.calls, ElementsAre("trap: rts low, discard")) << int{value};
  }
  OpenPort activeLow(PowerLine{PowerLine::Kind::kDtr, true});
  activeLow.port->WriteFromTrap(0);
  EXPECT_THAT(activeLow.calls, ElementsAre("trap: dtr high, discard"));
}

TEST(SerialPort, TheTrackPortsCutGoesThroughTheSerialPowerLine) {
  Calls calls;
  {
    track::TrackPort door(
        std::make_unique<SerialPort>(std::make_unique<RecordingSerialDevice>(calls), PowerLine{}));
    door.WriteLines(track::kSignalHigh);
  }
  EXPECT_THAT(calls, ElementsAre("open 17241", "rts low", "tx let go", "rts high", "rts low",
                                 "discard", "tx low", "close"));
}

TEST(SerialPort, TheStatusReadIsTheModemPins) {
  OpenPort open(PowerLine{});
  open.device->pins = 0x05;
  EXPECT_EQ(open.port->ReadStatus(), 0x05);
}

TEST(SerialPort, ARateNoDecoderTakesIsRefusedAndTheDeviceLetGo) {
  Calls calls;
  auto owned = std::make_unique<RecordingSerialDevice>(calls);
  owned->rate = track::serial::RateOfBaud(9'600);
  SerialPort port(std::move(owned), PowerLine{});
  try {
    port.Open();
    FAIL() << "no error";
  } catch (const track::PortError& error) {
    EXPECT_EQ(error.device(), "/dev/ttyESSAI");
    EXPECT_THAT(error.what(), HasSubstr("/dev/ttyESSAI"));
    EXPECT_THAT(error.what(), HasSubstr("104,17 µs"));
  }
  EXPECT_THAT(calls, ElementsAre("open 17241", "rts low", "close"));
}

TEST(SerialPort, TheNoteOfAnOpenPortStatesItsRate) {
  Calls calls;
  auto owned = std::make_unique<RecordingSerialDevice>(calls);
  owned->rate = track::serial::RateOfBaud(19'200);
  SerialPort port(std::move(owned), PowerLine{});
  port.Open();
  EXPECT_THAT(port.rateNote(), HasSubstr("52,08 µs"));
  EXPECT_THAT(port.rateNote(), HasSubstr("Attention"));
}

struct RateCase {
  const char* name;
  track::serial::UartRate rate;
  const char* baud;
  const char* cell;
  bool warned;
  bool refused;
};

void PrintTo(const RateCase& test, std::ostream* out) { *out << test.name; }

class EachRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(EachRate, IsTakenWarnedOfOrRefusedAndStated) {
  const RateCase& test = GetParam();
  const auto check = track::serial::CheckRate(test.rate, "/dev/ttyUSB0");
  EXPECT_EQ(check.warned, test.warned);
  EXPECT_EQ(check.refused, test.refused);
  EXPECT_THAT(check.note, HasSubstr("/dev/ttyUSB0"));
  EXPECT_THAT(check.note, HasSubstr(std::string(test.baud) + " bauds"));
  EXPECT_THAT(check.note, HasSubstr(std::string(test.cell) + " µs"));
  if (test.refused) {
    EXPECT_THAT(check.note, HasSubstr("52 à 64 µs"));
  }
  if (test.warned) {
    EXPECT_THAT(check.note, HasSubstr("55 à 61 µs"));
  }
  if (!test.warned && !test.refused) {
    EXPECT_THAT(check.note, Not(HasSubstr("limites")));
  }
}

// The numbers as French texts write them: a narrow no-break space between
// thousands, a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Rates, EachRate,
    ::testing::Values(
        RateCase{"exact", track::serial::RateOfBaud(17'241), "17\u202f241", "58,00", false, false},
        RateCase{"16550 divisor 7", track::serial::RateOfDivisor(115'200, 17'241), "16\u202f457",
                 "60,76", false, false},
        RateCase{"cp2102 table", track::serial::RateOfBaud(19'200), "19\u202f200", "52,08", true,
                 false},
        RateCase{"slow", track::serial::RateOfBaud(9'600), "9\u202f600", "104,17", false, true},
        RateCase{"fast", track::serial::RateOfBaud(20'000), "20\u202f000", "50,00", false, true}));

TEST(RateOfDivisor, IsTheWholeDivisorNearestTheRateAsked) {
  // 115,200 / 17,241 = 6.68: divisor 7.
  EXPECT_EQ(track::serial::RateOfDivisor(115'200, 17'241).cellPicoseconds, 60'763'889);
  // 3,000,000 / 17,241 = 174.0: the FTDI clock makes the rate.
  EXPECT_EQ(track::serial::RateOfDivisor(3'000'000, 17'241).cellPicoseconds, 58'000'000);
  EXPECT_EQ(track::serial::RateOfDivisor(9'600, 17'241).cellPicoseconds, 104'166'667);
}

TEST(ParsePowerLine, TakesEachLineWithItsPolarity) {
  EXPECT_EQ(track::serial::ParsePowerLine("rts"), (PowerLine{PowerLine::Kind::kRts, false}));
  EXPECT_EQ(track::serial::ParsePowerLine("!rts"), (PowerLine{PowerLine::Kind::kRts, true}));
  EXPECT_EQ(track::serial::ParsePowerLine("dtr"), (PowerLine{PowerLine::Kind::kDtr, false}));
  EXPECT_EQ(track::serial::ParsePowerLine("!dtr"), (PowerLine{PowerLine::Kind::kDtr, true}));
  EXPECT_EQ(track::serial::ParsePowerLine("none"), (PowerLine{PowerLine::Kind::kNone, false}));
  for (const char* text : {"", "!", "!none", "RTS", "cts", "rts!", "!!rts", " rts", "dtr "}) {
    EXPECT_FALSE(track::serial::ParsePowerLine(text).has_value()) << text;
  }
}

}  // namespace
