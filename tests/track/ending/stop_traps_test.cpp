// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/stop_traps.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "system/held_traps.h"
#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using testing_support::TempFolder;
using track_testing::EndOf;
using track_testing::TraceEnd;

enum class Moment { kInAPacket, kInAPowerCut, kIdleAtTestLevel };

// In a child process: a port with a trace and the stop handlers, busy at
// `moment` until a signal ends it. Never returns.
[[noreturn]] void RunUntilStopped(const std::filesystem::path& trace, Moment moment, int ready) {
  track::TrackPort port(std::make_unique<track::VirtualPort>(),
                        std::make_unique<track::Trace>(trace));
  track::StopOnTraps stop(port);
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(50));
  const std::vector<dcc::BitCells> bytes{
      {0, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 1, 1}};
  signal.SendPacket(18, bytes);
  if (moment == Moment::kIdleAtTestLevel) port.WriteLines(1);
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) std::_Exit(1);  // the parent then reads nothing
  for (;;) {
    switch (moment) {
      case Moment::kInAPacket: signal.SendPacket(18, bytes); break;
      case Moment::kInAPowerCut: port.WriteLines(0); break;
      case Moment::kIdleAtTestLevel: ::pause(); break;
    }
  }
}

struct Stopped {
  int status = 0;
  std::string trace;
};

Stopped StopWith(int signalNumber, Moment moment) {
  TempFolder folder;
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    RunUntilStopped(folder / "t.vcd", moment, pipeEnds[1]);
  }
  ::close(pipeEnds[1]);
  char byte = 0;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 1) << "the child never got going";
  ::close(pipeEnds[0]);
  ::usleep(20'000);
  ::kill(child, signalNumber);
  Stopped stopped;
  ::waitpid(child, &stopped.status, 0);
  stopped.trace = folder.Read("t.vcd");
  return stopped;
}

struct StopCase {
  int signal;
  Moment moment;
  const char* levelsAtEnd;  // D0 then D1
};

void PrintTo(const StopCase& test, std::ostream* out) {
  *out << strsignal(test.signal) << " at moment " << static_cast<int>(test.moment);
}

class StopTrap : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTrap, CutsTheTrackFinishesTheTraceAndExitsNonZero) {
  const auto [signalNumber, moment, levelsAtEnd] = GetParam();
  const Stopped stopped = StopWith(signalNumber, moment);
  ASSERT_TRUE(WIFEXITED(stopped.status)) << "killed instead of stopping cleanly";
  EXPECT_EQ(WEXITSTATUS(stopped.status), 128 + signalNumber);
  const TraceEnd end = EndOf(stopped.trace);
  EXPECT_EQ(end.levels, levelsAtEnd);
  EXPECT_TRUE(end.timeLineLast) << "the last level needs a length";
}

INSTANTIATE_TEST_SUITE_P(
    TrapsAndMoments, StopTrap,
    ::testing::Values(StopCase{SIGINT, Moment::kInAPacket, "00"},
                      StopCase{SIGTERM, Moment::kInAPacket, "00"},
                      StopCase{SIGHUP, Moment::kInAPacket, "00"},
                      StopCase{SIGQUIT, Moment::kInAPacket, "00"},
                      StopCase{SIGTERM, Moment::kInAPowerCut, "00"},
                      // The test level D0 was the user's own choice and powers nothing.
                      StopCase{SIGINT, Moment::kIdleAtTestLevel, "10"}));

// The signal is sent to the whole program while the driving thread holds
// it back, so the kernel hands it to the other thread.
TEST(StopTrap, CaughtOnAnotherThreadWaitsForTheDrivingThreadToLetItThrough) {
  TempFolder folder;
  const auto child = track_testing::Fork([&](int ready) {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "t.vcd"));
    const track::StopOnTraps stop(port);
    std::thread([] {
      for (;;) ::pause();
    }).detach();
    track::CountedTrackSignal signal(port);
    signal.Start(track::Timing::FromQ1(50));
    const std::vector<dcc::BitCells> bytes{
        {0, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 1, 1}};
    {
      const sys::HeldStopTraps held;
      track_testing::SayGoing(ready);
      signal.SendPacket(18, bytes);
      ::usleep(200'000);
      folder.Write("finished", "the file the signal waited for");
    }
    for (;;) signal.SendPacket(18, bytes);
  });
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  ::usleep(20'000);
  ::kill(child.pid, SIGTERM);
  const auto status = track_testing::WaitAtMost(child, std::chrono::seconds(5));
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(folder / "finished"))
      << "stopped while the driving thread held the signal";
  EXPECT_EQ(EndOf(folder.Read("t.vcd")).levels, "00");
}

// In a child: the signal goes on on the main thread while another thread
// writes a file under a hold, as loco1.txt is written beside the packets.
[[noreturn]] void SendWhileAFileIsWritten(const std::filesystem::path& folder, int ready) {
  track::TrackPort port(std::make_unique<track::VirtualPort>(),
                        std::make_unique<track::Trace>(folder / "t.vcd"));
  track::StopOnTraps stop(port);
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(50));
  std::thread writer([&] {
    const sys::HeldStopTraps held;
    const char byte = 1;
    // The parent reads the byte or tells that the child never got going.
    if (::write(ready, &byte, 1) != 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(folder / "file") << "whole";
  });
  const std::vector<dcc::BitCells> bytes{{0, 0, 0, 0, 0, 0, 1, 1}};
  for (;;) signal.SendPacket(18, bytes);
}

TEST(StopTrapWhileAFileIsWritten, WaitsForTheFileWhicheverThreadWritesIt) {
  TempFolder folder;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    SendWhileAFileIsWritten(folder.path(), pipeEnds[1]);
  }
  ::close(pipeEnds[1]);
  char byte = 0;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 1) << "the child never got going";
  ::close(pipeEnds[0]);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "killed instead of stopping cleanly";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(folder.Read("file"), "whole") << "the stop came before the file was whole";
  const TraceEnd end = EndOf(folder.Read("t.vcd"));
  EXPECT_EQ(end.levels, "00") << "the cut is the last write, whichever thread took the signal";
  EXPECT_TRUE(end.timeLineLast);
}

}  // namespace
