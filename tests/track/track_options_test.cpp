// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/track_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "system/command_words.h"
#include "system/file_error.h"

namespace {

using track::AckLine;
using track::PortChoice;
using track::StatusLine;
using Kind = track::PortChoice::Kind;
using Power = track::serial::PowerLine;
using PowerKind = track::serial::PowerLine::Kind;

// The track options of a command line made of these options alone.
track::TrackOptions Read(const std::vector<std::string_view>& arguments) {
  sys::CommandWords words(arguments);
  track::TrackOptionReader reader;
  while (!words.Done()) {
    words.Take();
    if (!reader.Read(words))
      throw sys::InputError("not a track option: " + std::string(words.Current()));
  }
  return reader.Finish();
}

struct AcceptedCase {
  std::vector<std::string_view> arguments;
  Kind kind;
  const char* device;
  Power power;
  int reportsMs;
  std::optional<AckLine> ack;
  int decoderAddress = 3;
  bool decoderAnswers = true;
};

void PrintTo(const AcceptedCase& test, std::ostream* out) {
  for (const auto argument : test.arguments) *out << argument << ' ';
}

class SerialLineAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(SerialLineAccepted, WithThePortPowerAndAckAskedFor) {
  const AcceptedCase& test = GetParam();
  const track::TrackOptions options = Read(test.arguments);
  const PortChoice& port = options.port;
  EXPECT_EQ(port.kind, test.kind);
  EXPECT_EQ(port.device, std::filesystem::path(test.device));
  EXPECT_EQ(port.power, test.power);
  EXPECT_EQ(port.statusReportInterval, test.reportsMs * track::kMillisecond);
  EXPECT_EQ(options.ack, test.ack);
  EXPECT_EQ(port.decoderAddress, test.decoderAddress);
  EXPECT_EQ(port.decoderAnswers, test.decoderAnswers);
}

constexpr Power kRtsHigh{PowerKind::kRts, false};

INSTANTIATE_TEST_SUITE_P(
    Lines, SerialLineAccepted,
    ::testing::Values(
        AcceptedCase{{"--port", "serial:/dev/ttyUSB0"},
                     Kind::kSerial,
                     "/dev/ttyUSB0",
                     kRtsHigh,
                     0,
                     std::nullopt},
        AcceptedCase{{"--port=serial:/dev/ttyS0", "--power", "!dtr"},
                     Kind::kSerial,
                     "/dev/ttyS0",
                     Power{PowerKind::kDtr, true},
                     0,
                     std::nullopt},
        AcceptedCase{{"--power", "none", "--port", "serial:/dev/serial0"},
                     Kind::kSerial,
                     "/dev/serial0",
                     Power{PowerKind::kNone, false},
                     0,
                     std::nullopt},
        AcceptedCase{{"--port", "serial:/dev/ttyUSB1", "--power=!rts", "--ack", "!cts"},
                     Kind::kSerial,
                     "/dev/ttyUSB1",
                     Power{PowerKind::kRts, true},
                     0,
                     AckLine{StatusLine::kCts, true}},
        AcceptedCase{{"--ack", "dsr", "--port", "serial:/dev/ttyACM0", "--power", "dtr"},
                     Kind::kSerial,
                     "/dev/ttyACM0",
                     Power{PowerKind::kDtr, false},
                     0,
                     AckLine{StatusLine::kDsr, false}},
        AcceptedCase{{"--virtual-serial"}, Kind::kVirtualSerial, "", kRtsHigh, 0, std::nullopt},
        AcceptedCase{{"--virtual-serial", "--virtual-latency", "16", "--ack", "dcd"},
                     Kind::kVirtualSerial,
                     "",
                     kRtsHigh,
                     16,
                     AckLine{StatusLine::kDcd, false}},
        AcceptedCase{{"--ack=!ri", "--virtual-latency=0", "--virtual-serial", "--power", "none"},
                     Kind::kVirtualSerial,
                     "",
                     Power{PowerKind::kNone, false},
                     0,
                     AckLine{StatusLine::kRi, true}},
        AcceptedCase{{"--virtual-serial", "--virtual-address", "5", "--virtual-silent",
                      "--virtual-latency", "1", "--ack", "cts"},
                     Kind::kVirtualSerial,
                     "",
                     kRtsHigh,
                     1,
                     AckLine{StatusLine::kCts, false},
                     5,
                     false},
        AcceptedCase{{"--port", "/dev/parport0", "--ack", "busy"},
                     Kind::kPpdev,
                     "/dev/parport0",
                     kRtsHigh,
                     0,
                     AckLine{StatusLine::kBusy, false}},
        AcceptedCase{{"--virtual", "--ack", "!error"},
                     Kind::kVirtual,
                     "",
                     kRtsHigh,
                     0,
                     AckLine{StatusLine::kError, true}}));

struct RefusedCase {
  std::vector<std::string_view> arguments;
  const char* start;  // how the message begins
};

void PrintTo(const RefusedCase& test, std::ostream* out) {
  for (const auto argument : test.arguments) *out << argument << ' ';
}

class SerialLineRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SerialLineRefused, WithAMessageSayingWhatToDo) {
  try {
    Read(GetParam().arguments);
    ADD_FAILURE() << "accepted";
  } catch (const sys::InputError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(GetParam().start)) << error.what();
  }
}

constexpr const char* kNeedsASerialLine = "l'option --power choisit la sortie qui alimente la voie";
constexpr const char* kModemInputElsewhere = "les lignes cts, dsr, dcd et ri de --ack";
constexpr const char* kParallelPinOnSerial = "les lignes ack, busy, paper, select et error";
constexpr const char* kLatencyRange = "l'option --virtual-latency attend";

INSTANTIATE_TEST_SUITE_P(
    Lines, SerialLineRefused,
    ::testing::Values(
        RefusedCase{{"--port", "serial:"},
                    "l'option --port attend le périphérique de la ligne série"},
        RefusedCase{{"--port=serial:"}, "l'option --port attend le périphérique de la ligne série"},
        RefusedCase{{"--power", "rts"}, kNeedsASerialLine},
        RefusedCase{{"--virtual", "--power", "!dtr"}, kNeedsASerialLine},
        RefusedCase{{"--port", "io", "--power", "none"}, kNeedsASerialLine},
        RefusedCase{{"--power=dtr", "--port", "/dev/parport0"}, kNeedsASerialLine},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--power", "cts"}, "l'option --power attend"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--power", "!none"},
                    "l'option --power attend"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--power", "RTS"}, "l'option --power attend"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--power"}, "l'option --power attend"},
        RefusedCase{{"--virtual-serial", "--power", "rts", "--power", "dtr"},
                    "l'option --power est donnée deux fois"},
        RefusedCase{{"--virtual-serial", "--virtual"}, "les options --virtual et --virtual-serial"},
        RefusedCase{{"--virtual", "--virtual-serial"}, "les options --virtual et --virtual-serial"},
        RefusedCase{{"--virtual-serial", "--port", "serial:/dev/ttyUSB0"},
                    "les options --virtual-serial et --port"},
        RefusedCase{{"--port", "/dev/parport0", "--virtual-serial"},
                    "les options --virtual-serial et --port"},
        RefusedCase{{"--virtual-serial", "--virtual-serial"},
                    "l'option --virtual-serial est donnée deux fois"},
        RefusedCase{{"--virtual-latency", "16"}, "l'option --virtual-latency règle"},
        RefusedCase{{"--virtual", "--virtual-latency", "1"}, "l'option --virtual-latency règle"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--virtual-latency", "1"},
                    "l'option --virtual-latency règle"},
        RefusedCase{{"--virtual-serial", "--virtual-latency", "17"}, kLatencyRange},
        RefusedCase{{"--virtual-serial", "--virtual-latency", "-1"}, kLatencyRange},
        RefusedCase{{"--virtual-serial", "--virtual-latency", "1.5"}, kLatencyRange},
        RefusedCase{{"--virtual-serial", "--virtual-latency"}, kLatencyRange},
        RefusedCase{{"--virtual-serial", "--virtual-latency=2", "--virtual-latency=2"},
                    "l'option --virtual-latency est donnée deux fois"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--ack", "busy"}, kParallelPinOnSerial},
        RefusedCase{{"--ack", "!ack", "--virtual-serial"}, kParallelPinOnSerial},
        RefusedCase{{"--ack", "cts"}, kModemInputElsewhere},
        RefusedCase{{"--virtual", "--ack", "!ri"}, kModemInputElsewhere},
        RefusedCase{{"--port", "io", "--ack", "dsr"}, kModemInputElsewhere},
        RefusedCase{{"--port", "/dev/parport0", "--ack=dcd"}, kModemInputElsewhere},
        RefusedCase{{"--virtual-serial", "--ack", "rts"}, "l'option --ack attend"},
        RefusedCase{{"--virtual-serial", "--ack", "CTS"}, "l'option --ack attend"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--virtual-address", "5"},
                    "les options --virtual-address et --virtual-silent"},
        RefusedCase{{"--port", "serial:/dev/ttyUSB0", "--virtual-silent"},
                    "les options --virtual-address et --virtual-silent"}));

}  // namespace
