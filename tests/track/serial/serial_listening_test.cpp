// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_listening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/track/serial/decoded_wire.h"
#include "tests/track/serial/model_serial_device.h"
#include "tests/track/signal/model_clock.h"
#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"
#include "track/port/port_error.h"

namespace {

using testing_support::BytesOf;
using testing_support::ModelClock;
using testing_support::ModelSerialDevice;
using testing_support::ModelSerialPort;
using testing_support::ModelTime;
using track::kMillisecond;
using track::decode::HalfBitSplitter;
using SerialSignal = track::serial::BasicSerialTrackSignal<ModelClock>;
using SerialListening = track::serial::BasicSerialListening<ModelClock>;

constexpr track::AckLine kCts{track::StatusLine::kCts, false};
constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
constexpr std::int64_t kAnswerLength = 6 * kMillisecond;

// A decoder's current sensor on the model device's CTS: it reads TX live,
// as a decoder on the rails would, and draws 6 ms of current from `offset`
// after the end of the packet it answers, the `nth` good one with the
// bytes given.
class AnsweringDecoder final : public track::decode::DecodeListener {
 public:
  AnsweringDecoder(ModelSerialDevice& device, std::vector<std::uint8_t> bytes, int nth,
                   std::int64_t offset)
      : device_(device), bytes_(std::move(bytes)), nth_(nth), offset_(offset) {
    device_.onChange = [this](std::int64_t time, bool high) {
      const auto levels = static_cast<std::uint8_t>(HalfBitSplitter::kPowerLine |
                                                    (high ? HalfBitSplitter::kSignalLine : 0));
      splitter_.OnStep({time * kPicosecondsPerNanosecond, levels});
      decoder_.SendGoodPacketsNow();
    };
  }
  void OnPacket(const track::decode::Packet& packet) override {
    if (!packet.ok() ||
        !std::equal(bytes_.begin(), bytes_.end(), packet.bytes().begin(), packet.bytes().end()))
      return;
    if (++seen_ != nth_) return;
    const std::int64_t start = packet.end / kPicosecondsPerNanosecond + offset_;
    device_.ctsPulses.push_back({start, start + kAnswerLength});
  }
  void OnPowerCut(const track::decode::PowerCut&) override {}

 private:
  ModelSerialDevice& device_;
  std::vector<std::uint8_t> bytes_;
  int nth_;
  std::int64_t offset_;
  int seen_ = 0;
  track::decode::BitRules rules_;
  track::decode::PacketDecoder decoder_{rules_, *this};
  HalfBitSplitter splitter_{true, {&decoder_}};
};

struct SerialLine {
  SerialLine()
      : serialPort(new ModelSerialPort(device, time)),
        port(std::unique_ptr<track::Port>(serialPort)),
        signal(
            port, device, [this] { return device.rate; }, ModelClock{&time}),
        listening(port, signal, device, kCts, ModelClock{&time}) {
    signal.Start({});
  }

  ModelTime time;
  ModelSerialDevice device{time};
  ModelSerialPort* serialPort;
  track::TrackPort port;
  SerialSignal signal;
  SerialListening listening;
};

struct AskCase {
  const char* name;
  std::int64_t reportInterval;  // as the device starts
  bool answers;
  bool afterLastPacket;  // the answer ends with the last packet, not after the second verify
  track::Heard heard;
  int cv = 29;
  std::uint8_t value = 6;
};

class SerialListeningAsk : public testing::TestWithParam<AskCase> {};

// The programming's own exchange, unchanged, on the serial line: its
// windows come from the listening's Now(), in wire time, and the answer is
// read in real time on the model device's CTS.
TEST_P(SerialListeningAsk, ServiceTrackHearsTheAnswerInItsWindow) {
  const AskCase& c = GetParam();
  SerialLine line;
  line.device.reportInterval = c.reportInterval;
  line.device.shortestReports = kMillisecond;
  const auto verify = service_mode::VerifyBytePacket(c.cv, c.value);
  std::unique_ptr<AnsweringDecoder> decoder;
  if (c.afterLastPacket) {
    // The last reset of the recovery, after those of the power-on and
    // those before the verifies, its answer ending with it.
    const auto& frame = service_mode::kServiceMode;
    decoder = std::make_unique<AnsweringDecoder>(
        line.device, std::vector<std::uint8_t>{0, 0, 0},
        frame.powerOnPackets + frame.resetsBefore + frame.recovery, -kAnswerLength);
  } else if (c.answers) {
    decoder = std::make_unique<AnsweringDecoder>(line.device, BytesOf(verify), 2, kMillisecond);
  }
  service_mode::ServiceTrack track(line.signal, line.listening);
  track.PowerOn();
  const track::Hearing hearing = track.Ask(verify, "la vérification du CV 29");
  EXPECT_EQ(hearing.heard, c.heard) << service_mode::DescribeHearing(hearing);
  if (c.heard == track::Heard::kAnswer) {
    EXPECT_GE(hearing.longest, 4 * kMillisecond);
    EXPECT_LE(hearing.longest, kAnswerLength);
  }
  EXPECT_EQ(line.signal.underruns(), 0);
  EXPECT_EQ(line.listening.notice(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialListeningAsk,
    testing::Values(
        AskCase{"AtOnce", 0, true, false, track::Heard::kAnswer},
        AskCase{"ReportsShortenedToOneMs", 16 * kMillisecond, true, false, track::Heard::kAnswer},
        AskCase{"AnswerEndingWithTheLastPacket", kMillisecond, true, true, track::Heard::kAnswer},
        AskCase{"NoAnswer", 0, false, false, track::Heard::kLineNeverMoved},
        // The longest packet of service mode.
        AskCase{"VerifyOfCv1ForZero", 0, true, false, track::Heard::kAnswer, 1, 0}),
    [](const testing::TestParamInfo<AskCase>& caseInfo) {
      return std::string(caseInfo.param.name);
    });

// After each question the signal waits for the device's last reports with
// 20 ms and more queued ahead of the wire: a decoder that leaves service
// mode 20 ms after the last valid packet must still find one within that
// time, between the questions as within them.
TEST(SerialListening, QuestionsInARowKeepEveryPacketWithin20MsOfTheLast) {
  SerialLine line;
  line.device.reportInterval = kMillisecond;
  service_mode::ServiceTrack track(line.signal, line.listening);
  track.PowerOn();
  for (const int cv : {1, 29, 3})
    track.Ask(service_mode::VerifyBytePacket(cv, 3), "la vérification");
  line.signal.Finish();

  const auto decoded = testing_support::DecodedWire(line.device.changes, line.serialPort->power);
  ASSERT_GT(decoded.size(), 3u * service_mode::kServiceMode.packetsPerAsk());
  std::int64_t longest = 0;
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    ASSERT_TRUE(decoded[i].ok()) << "packet " << i;
    longest = std::max(longest, (decoded[i].end - decoded[i - 1].end) / kPicosecondsPerNanosecond);
  }
  EXPECT_LE(longest, 20 * kMillisecond);
}

TEST(SerialListening, ADeviceThatReportsTooSeldomIsSaidOnceWithTheWayOut) {
  SerialLine line;
  line.device.reportInterval = 16 * kMillisecond;
  line.device.shortestReports = 16 * kMillisecond;
  std::vector<std::string> shown;
  line.listening.OnNotice([&](const std::string& text) { shown.push_back(text); });
  std::vector<track::AckSample> heard;
  heard.reserve(100);
  for (int i = 0; i < 2; ++i) {
    line.listening.StartHearing(heard);
    line.listening.StopHearing();
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], line.listening.notice());
  for (const char* part :
       {"/dev/ttyMODEL0", "16,0 ms", "1 ms", "/sys/bus/usb-serial/devices/ttyMODEL0/latency_timer",
        "allongeur d'impulsions"}) {
    EXPECT_NE(shown[0].find(part), std::string::npos) << part << " in " << shown[0];
  }
}

// The end of a hearing runs where an error may be leaving its scope: a
// device that fails there is reported at the next call, not thrown from it.
TEST(SerialListening, ADeviceThatFailsAtTheEndOfAHearingIsReportedAtTheNextCall) {
  SerialLine line;
  line.signal.SendPacket(service_mode::kServiceMode.preamble, service_mode::kResetPacket);
  std::vector<track::AckSample> heard;
  heard.reserve(100);
  line.listening.StartHearing(heard);
  line.signal.SendPacket(service_mode::kServiceMode.preamble, service_mode::kResetPacket);
  line.listening.Now();
  line.device.failWrites = true;
  EXPECT_NO_THROW(line.listening.StopHearing());
  EXPECT_THROW(line.listening.Now(), track::PortError);
  EXPECT_NO_THROW(line.listening.Now()) << "said once";
}

// A pulse too short to fall on a reading, between two at rest, moves the
// driver's count of changes by two.
TEST(SerialListening, APulseBetweenTwoReadingsIsNotedFromTheCounts) {
  for (const bool counts : {true, false}) {
    SerialLine line;
    line.device.counts = counts;
    line.signal.SendPacket(service_mode::kServiceMode.preamble, service_mode::kResetPacket);
    const std::int64_t pulse = line.time.now() + 10 * kMillisecond;
    line.device.ctsPulses.push_back({pulse, pulse + 1'000});
    std::vector<track::AckSample> heard;
    heard.reserve(200);
    line.listening.StartHearing(heard);
    line.signal.SendZerosUntil(line.time.now() + 30 * kMillisecond);
    line.listening.StopHearing();

    std::vector<track::AckSample> active;
    for (const auto& sample : heard) {
      if (sample.active) active.push_back(sample);
    }
    if (!counts) {
      EXPECT_TRUE(active.empty());
      continue;
    }
    ASSERT_EQ(active.size(), 1u);
    EXPECT_GT(active[0].time, pulse - kMillisecond);
    EXPECT_LT(active[0].time, pulse + 2 * kMillisecond);
  }
}

}  // namespace
