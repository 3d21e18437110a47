// SPDX-License-Identifier: GPL-3.0-or-later
// Operation mode and a whole address programming, timed by the clock, in
// the real window with the program's own operations, the X11 key state and
// the trace, on the test's X server: each trace read by the track decoder
// with a decoder's limits, beside what the program said in its text area
// about the packets the machine spoilt.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/operations.h"
#include "tests/app/end_to_end.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"
#include "track/decode/decode.h"
#include "track/signal/clocked_track_signal.h"
#include "track/virtual/virtual_port.h"
#include "window/frm_main.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;

// The program's parts as it runs them with --virtual --trace, clock timing.
struct ClockedProgram {
  explicit ClockedProgram(const TempFolder& folder)
      : port(std::make_unique<track::VirtualPort>(),
             std::make_unique<track::Trace>(folder / "trace.vcd")),
        signal(port),
        window(port, app::MakeOperations(port, signal, files),
               [this](QWidget&, const QString& message) {
                 messages.push_back(message.toStdString());
               }) {
    window.show();
  }

  void Click(const char* button) {
    auto* control = qobject_cast<QAbstractButton*>(&window.Control(button));
    ASSERT_NE(control, nullptr) << button;
    control->click();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const QString& line : window.textLines()) lines.push_back(line.toStdString());
    return lines;
  }

  // What the last line says of the packets spoilt: "12 paquets partis
  // abîmés (...)", or no such line when none were.
  long ReportedSpoilt() const {
    const auto lines = Lines();
    if (lines.empty() || lines.back().find("abîmé") == std::string::npos) return 0;
    return std::stol(lines.back());
  }

  // A machine so loaded that the driving thread loses the processor for
  // whole milliseconds spoils more than a phase may send again, and the
  // program stops, as it must, saying so: what was sent is then too short
  // to be judged phase by phase, but every bad packet still had to be
  // reported.
  bool StoppedForLostTiming() const {
    return messages.size() == 1 && messages.front().starts_with("Cette machine ne peut pas tenir");
  }

  track::TrackPort port;
  track::ClockedTrackSignal signal;
  const store::DataFolder files;
  std::vector<std::string> messages;
  window::FrmMain window;
};

// The user's keys and buttons on the test's X server, from beside the
// window's thread, which the run holds: "key o", "mousedown 1".
void UserLater(std::chrono::milliseconds after, const char* action) {
  std::this_thread::sleep_for(after);
  const std::string command = std::string("xdotool ") + action;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Good packets are those a decoder takes, end bit included, after as many
// ones as the program holds its own packets to: each one the signal
// counted good must be among them. A decoder also takes a packet after 10
// to 13 ones, which the signal counted spoilt and sent again.
struct Received {
  std::vector<track::decode::Packet> good;
  long shortPreamble = 0;
  long bad = 0;
};

Received Decode(const std::filesystem::path& trace) {
  Received received;
  for (const auto& packet : track::decode::DecodePacketsOfFile(trace)) {
    if (!packet.ok()) {
      ++received.bad;
    } else if (track::decode::ShortForAStation(packet)) {
      ++received.shortPreamble;
    } else {
      received.good.push_back(packet);
    }
  }
  return received;
}

// Good packets in runs of the same bytes, a bad one in between ignored.
std::vector<std::pair<std::string, int>> RunsOf(const std::vector<track::decode::Packet>& good) {
  std::vector<std::pair<std::string, int>> runs;
  for (const auto& packet : good) {
    const std::string text = track::decode::FormatBytes(packet.bytes());
    if (runs.empty() || runs.back().first != text) runs.emplace_back(text, 0);
    ++runs.back().second;
  }
  return runs;
}

// The test program's main runs the window on an Xvfb of its own when it
// can start one, offscreen otherwise.
bool OnAnXServer() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && std::string(platform) == "xcb";
}

// The window's work of a run (the speed lines and the level at each step,
// the caption of a function) lands where a zero half may wait for it.
TEST(ClockTimingInWindow, OperationModeForSecondsReachesADecoderWithNoUnreportedBadPacket) {
  if (!OnAnXServer()) GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
  TempFolder folder;
  const testing_support::WorkingDirectory here(folder.path());
  WriteDataFiles(folder);
  ClockedProgram program(folder);
  std::thread user([] {
    UserLater(300ms, "mousedown 1");
    UserLater(1200ms, "mouseup 1");
    UserLater(500ms, "key o");
    UserLater(2000ms, "key Escape");
  });
  program.Click("Command16");
  user.join();
  program.port.WriteOutTrace();

  const Received received = Decode(folder / "trace.vcd");
  const long spoilt = program.ReportedSpoilt();
  EXPECT_LE(received.bad, spoilt) << "bad for a decoder, yet not reported spoilt";
  if (program.StoppedForLostTiming()) GTEST_SKIP() << program.messages.front();
  ASSERT_TRUE(program.messages.empty()) << program.messages.front();
  // Speed packets at stop, then a step or more while the button was held,
  // then the burst of F0 on, then speed packets at the step reached.
  const std::string stop = "00000011 01100000 01100011";
  const std::string f0On = "00000011 10010000 10010011";
  const auto runs = RunsOf(received.good);
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs.front().first, stop);
  const auto burst =
      std::find_if(runs.begin(), runs.end(), [&](const auto& run) { return run.first == f0On; });
  ASSERT_NE(burst, runs.end());
  EXPECT_GE(burst->second, 100) << "a burst delivers its count of good packets";
  EXPECT_EQ(
      std::count_if(runs.begin(), runs.end(), [&](const auto& run) { return run.first == f0On; }),
      1);
  ASSERT_NE(burst + 1, runs.end());
  EXPECT_EQ((burst + 1)->first, (burst - 1)->first) << "the speed stays where the button left it";
  EXPECT_NE((burst - 1)->first, stop) << "the button raised the speed";
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    if (run == burst) continue;
    EXPECT_EQ(run->first.substr(0, 12), "00000011 011") << "forward speed packets";
  }
  EXPECT_EQ(program.window.Control("Label23").property("text").toString().toStdString(), "ON");
  std::printf(
      "operation mode: %zu good packets, %ld bad for the decoder, %ld after a short preamble, "
      "%ld reported spoilt\n",
      received.good.size(), received.bad, received.shortPreamble, spoilt);
}

TEST(ClockTimingInWindow, EveryPhaseOfTheProgrammingDeliversItsCountOfGoodPackets) {
  if (!OnAnXServer()) GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
  TempFolder folder;
  const testing_support::WorkingDirectory here(folder.path());
  WriteDataFiles(folder);
  ClockedProgram program(folder);
  program.Click("Command1");
  qobject_cast<QLineEdit*>(&program.window.Control("Text1"))->setText("5");
  program.Click("Command2");
  program.port.WriteOutTrace();

  const Received received = Decode(folder / "trace.vcd");
  const long spoilt = program.ReportedSpoilt();
  EXPECT_LE(received.bad, spoilt) << "bad for a decoder, yet not reported spoilt";
  if (program.StoppedForLostTiming()) GTEST_SKIP() << program.messages.front();
  EXPECT_EQ(program.messages, std::vector<std::string>{"Programmation effectuée"});
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile(5));
  const std::vector<std::pair<std::string, int>> script{
      {"00000011 10000001 10000010", 500}, {"00000011 10000000 10000011", 100},
      {"00000000 00000000 00000000", 200}, {"01111100 00000000 00000101 01111001", 500},
      {"00000000 00000000 00000000", 200}, {"00000101 10000001 10000100", 200},
      {"00000101 10000000 10000101", 100}};
  const auto runs = RunsOf(received.good);
  ASSERT_EQ(runs.size(), script.size());
  for (std::size_t phase = 0; phase < script.size(); ++phase) {
    EXPECT_EQ(runs[phase].first, script[phase].first) << "phase run " << phase;
    EXPECT_GE(runs[phase].second, script[phase].second) << runs[phase].first;
  }
  std::printf(
      "programming: %zu good packets, %ld bad for the decoder, %ld after a short preamble, "
      "%ld reported spoilt\n",
      received.good.size(), received.bad, received.shortPreamble, spoilt);
}

}  // namespace
}  // namespace app_testing
