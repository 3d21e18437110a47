// SPDX-License-Identifier: GPL-3.0-or-later
// Every signal that would end the program, tried one by one: none may leave
// the track powered. Which signals end a process is measured here on a
// child without handlers, not listed, so that none is forgotten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "system/held_traps.h"
#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"
#include "tests/track/ending/deaths.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/stop_traps.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using testing_support::TempFolder;
using track_testing::EndOf;
using track_testing::EndsAProcessUnhandled;
using track_testing::kEndsWithin;
using track_testing::kIdlePacket;
using track_testing::WithoutCore;

// In the child: the guards of every program around a port with a trace,
// the track powered by packets sent until the signal comes.
[[noreturn]] void DriveUntilEnded(const std::filesystem::path& folder, int ready) {
  WithoutCore();
  const int errors = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(errors, STDERR_FILENO);
  track::TrackPort port(std::make_unique<track::VirtualPort>(),
                        std::make_unique<track::Trace>(folder / "t.vcd"));
  const track::StopOnTraps stop(port);
  const track::CutOnFatalEnds crashOrExit(port);
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(50));
  signal.SendPacket(18, kIdlePacket);
  track_testing::SayGoing(ready);
  for (;;) signal.SendPacket(18, kIdlePacket);
}

class EveryTrap : public ::testing::TestWithParam<int> {};

TEST_P(EveryTrap, ThatWouldEndTheProgramCutsTheTrackFirst) {
  const int signalNumber = GetParam();
  if (signalNumber == SIGKILL) GTEST_SKIP() << "SIGKILL cannot be caught";
  if (!EndsAProcessUnhandled(signalNumber)) GTEST_SKIP() << "it does not end a process";
  TempFolder folder;
  const auto child = track_testing::Fork([&](int ready) { DriveUntilEnded(folder.path(), ready); });
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  ::usleep(20'000);
  ::kill(child.pid, signalNumber);
  const auto status = track_testing::WaitAtMost(child, kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running, or hung, " << kEndsWithin.count() << " s on";
  if (WIFEXITED(*status)) {
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signalNumber) << "a stop exits with 128 + its number";
  } else {
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), signalNumber) << "a crash dies of its own signal";
    EXPECT_NE(folder.Read("stderr.txt").find("erreur fatale"), std::string::npos)
        << "died of it unhandled";
  }
  const auto end = EndOf(folder.Read("t.vcd"));
  EXPECT_EQ(end.levels, "00") << "the track was left powered";
  EXPECT_TRUE(end.timeLineLast) << "the trace was not written out whole";
}

std::string TrapName(const ::testing::TestParamInfo<int>& info) {
  const char* name = sigabbrev_np(info.param);
  if (name == nullptr || info.param >= SIGRTMIN) return "Signal" + std::to_string(info.param);
  return std::string("SIG") + name;
}

INSTANTIATE_TEST_SUITE_P(OneByOne, EveryTrap, ::testing::Range(1, NSIG), TrapName);

// A child whose track is driven under the guard set to `brokenPipe`, then
// writes to a pipe whose reader has gone. It ends with `failedWrite` when
// that write fails with EPIPE, having released the port as a program does.
track_testing::Child WriterToAClosedPipe(const TempFolder& folder, track::BrokenPipe brokenPipe,
                                         int failedWrite) {
  return track_testing::Fork([&](int ready) {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(97);
    ::close(ends[0]);
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "t.vcd"));
    const track::StopOnTraps stop(port, brokenPipe);
    track::CountedTrackSignal signal(port);
    signal.Start(track::Timing::FromQ1(50));
    signal.SendPacket(18, kIdlePacket);
    track_testing::SayGoing(ready);
    const char line[] = "progrès\n";
    const bool failed = ::write(ends[1], line, sizeof line - 1) < 0 && errno == EPIPE;
    port.Release();
    ::_exit(failed ? failedWrite : 96);
  });
}

// The pipe's reader has gone; the driving thread writes to it.
TEST(BrokenPipe, ThatStopsTheProgramCutsTheTrackAsAnyStop) {
  TempFolder folder;
  const auto child = WriterToAClosedPipe(folder, track::BrokenPipe::kStops, 95);
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  const auto status = track_testing::WaitAtMost(child, kEndsWithin);
  ASSERT_TRUE(status && WIFEXITED(*status)) << "killed by SIGPIPE";
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGPIPE);
  EXPECT_EQ(EndOf(folder.Read("t.vcd")).levels, "00");
}

// quendra-cv's way: it checks its writes and reports the error itself.
TEST(BrokenPipe, ThatFailsTheWriteLetsTheProgramGoOnToReportIt) {
  TempFolder folder;
  const auto child = WriterToAClosedPipe(folder, track::BrokenPipe::kFailsTheWrite, 0);
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  const auto status = track_testing::WaitAtMost(child, kEndsWithin);
  ASSERT_TRUE(status && WIFEXITED(*status)) << "killed by SIGPIPE";
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "the write did not fail with EPIPE";
  EXPECT_EQ(EndOf(folder.Read("t.vcd")).levels, "00");
}

TEST(BrokenPipe, IsLeftAsItWasOnceTheGuardIsGone) {
  struct sigaction before {};
  ::sigaction(SIGPIPE, nullptr, &before);
  track::TrackPort port(std::make_unique<track::VirtualPort>());
  { const track::StopOnTraps stop(port, track::BrokenPipe::kFailsTheWrite); }
  struct sigaction after {};
  ::sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
