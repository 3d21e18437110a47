// SPDX-License-Identifier: GPL-3.0-or-later
// The clock-timed signal's own verdict on each packet of a whole address
// programming in the window, set beside what a decoder takes from the
// trace of the same run: every packet the signal counted good must be
// there, whole, end bit and preamble included.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/operations.h"
#include "tests/app/end_to_end.h"
#include "tests/support/temp_folder.h"
#include "track/decode/decode.h"
#include "track/signal/clocked_track_signal.h"
#include "track/virtual/virtual_port.h"
#include "window/frm_main.h"

namespace app_testing {
namespace {

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The virtual port, noting when its first write went out: the trace counts
// its times from there.
class FirstWriteNoted final : public track::Port {
 public:
  explicit FirstWriteNoted(std::int64_t& first) : first_(first) {}
  void Open() override { port_.Open(); }
  void Write(std::uint8_t value) override {
    port_.Write(value);
    if (first_ == 0) first_ = SteadyNow();
  }
  void WriteFromTrap(std::uint8_t value) noexcept override { port_.WriteFromTrap(value); }
  std::uint8_t ReadStatus() override { return port_.ReadStatus(); }
  void Close() override { port_.Close(); }
  std::string Name() const override { return port_.Name(); }

 private:
  track::VirtualPort port_;
  std::int64_t& first_;
};

// The signal's answer to each packet, with the time it came: right after
// the edge that ends the end bit.
struct Verdict {
  std::int64_t at = 0;
  bool whole = false;
};

class VerdictsNoted final : public track::Signal {
 public:
  explicit VerdictsNoted(track::Signal& signal) : signal_(signal) { verdicts.reserve(8'000); }
  void Start(const track::Timing& timing) override { signal_.Start(timing); }
  bool SendPacket(int preamble, std::span<const dcc::BitCells> bytes) override {
    const bool whole = signal_.SendPacket(preamble, bytes);
    verdicts.push_back({SteadyNow(), whole});
    return whole;
  }
  void SendGap(int zeroBits) override { signal_.SendGap(zeroBits); }
  void WriteLines(std::uint8_t value) override { signal_.WriteLines(value); }
  bool NeedsDelayCount() const override { return signal_.NeedsDelayCount(); }
  std::int64_t spoiltPackets() const override { return signal_.spoiltPackets(); }
  void ReadLineWhileSending(track::LineReader* reader) override {
    signal_.ReadLineWhileSending(reader);
  }
  void LimitPacketDelay(std::int64_t most) override { signal_.LimitPacketDelay(most); }
  void Finish() override { signal_.Finish(); }

  std::vector<Verdict> verdicts;

 private:
  track::Signal& signal_;
};

struct NotedProgram {
  explicit NotedProgram(const testing_support::TempFolder& folder)
      : port(std::make_unique<FirstWriteNoted>(firstWrite),
             std::make_unique<track::Trace>(folder / "trace.vcd")),
        signal(port),
        noted(signal),
        window(port, app::MakeOperations(port, noted, files),
               [this](QWidget&, const QString& message) {
                 messages.push_back(message.toStdString());
               }) {
    window.show();
  }

  void Click(const char* button) {
    qobject_cast<QAbstractButton*>(&window.Control(button))->click();
  }

  std::int64_t firstWrite = 0;
  track::TrackPort port;
  track::ClockedTrackSignal signal;
  VerdictsNoted noted;
  const store::DataFolder files;
  std::vector<std::string> messages;
  window::FrmMain window;
};

// The signal answers within a few µs of the edge that ends the end bit,
// one half after the end of that bit's first half, where the decoder dates
// the packet.
constexpr std::int64_t kEndBitSecondHalf = 57'500;
constexpr std::int64_t kAnswerWithin = 20'000;

bool OnAnXServer() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && std::string(platform) == "xcb";
}

TEST(ClockTimingInWindow, EveryPacketTheSignalCountedGoodADecoderTakesWhole) {
  if (!OnAnXServer()) GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
  testing_support::TempFolder folder;
  const testing_support::WorkingDirectory here(folder.path());
  WriteDataFiles(folder);
  NotedProgram program(folder);
  program.Click("Command1");
  qobject_cast<QLineEdit*>(&program.window.Control("Text1"))->setText("5");
  program.Click("Command2");
  program.port.WriteOutTrace();

  const auto packets = track::decode::DecodePacketsOfFile(folder / "trace.vcd");
  int counted = 0;
  std::size_t next = 0;
  for (const Verdict& verdict : program.noted.verdicts) {
    if (!verdict.whole) continue;
    ++counted;
    const std::int64_t at = verdict.at - program.firstWrite;
    while (next < packets.size() &&
           packets[next].end / 1000 + kEndBitSecondHalf < at - kAnswerWithin)
      ++next;
    const bool there =
        next < packets.size() && packets[next].end / 1000 + kEndBitSecondHalf <= at + kAnswerWithin;
    if (!there) {
      ADD_FAILURE() << "counted good at " << at << " ns: no packet ends there";
      continue;
    }
    const auto& packet = packets[next];
    EXPECT_TRUE(packet.ok() && !track::decode::ShortForAStation(packet))
        << "counted good at " << at
        << " ns: " << (packet.ok() ? "short preamble" : track::decode::DescribeFault(packet.fault));
  }
  EXPECT_EQ(counted, 1800) << "the script's count, every phase delivered";
}

}  // namespace
}  // namespace app_testing
