// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/fatal_ends.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"
#include "tests/track/ending/deaths.h"
#include "track/ending/stop_traps.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;
using track_testing::Death;
using track_testing::Die;
using track_testing::EndOf;
using track_testing::kEndsWithin;
using track_testing::kExitStatus;
using track_testing::kIdlePacket;

// The notice the exit hook calls, as a file a test can look for.
std::filesystem::path noticeFile;
void LeaveNotice() { ::close(::open(noticeFile.c_str(), O_WRONLY | O_CREAT, 0600)); }

// In the child: the program's guards around a port with a trace, a packet
// sent so that the track is powered, then the death asked for; a signal
// from outside finds it sending packets.
[[noreturn]] void DriveThenDie(const std::filesystem::path& folder, Death death,
                               std::unique_ptr<track::Port> driver, int ready) {
  const int errors = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(errors, STDERR_FILENO);
  noticeFile = folder / "notice";
  track::TrackPort port(std::move(driver), std::make_unique<track::Trace>(folder / "t.vcd"));
  const track::StopOnTraps stop(port);
  const track::CutOnFatalEnds crashOrExit(port, LeaveNotice);
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(50));
  signal.SendPacket(18, kIdlePacket);
  track_testing::SayGoing(ready);
  Die(death, folder);
  for (;;) signal.SendPacket(18, kIdlePacket);
}

struct Ended {
  std::optional<int> status;
  std::string trace;
  std::string errorOutput;
  bool noticed = false;
};

Ended RunAndEnd(
    Death death, int signalFromOutside = 0,
    std::function<std::unique_ptr<track::Port>()> driver = [] {
      return std::make_unique<track::VirtualPort>();
    }) {
  TempFolder folder;
  const auto child = track_testing::Fork([&](int ready) {
    // A core of the child would land in the working directory.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    DriveThenDie(folder.path(), death, driver(), ready);
  });
  EXPECT_TRUE(track_testing::WaitUntilGoing(child)) << "the child never got going";
  if (signalFromOutside != 0) {
    ::usleep(20'000);
    ::kill(child.pid, signalFromOutside);
  }
  Ended ended;
  ended.status = track_testing::WaitAtMost(child, kEndsWithin);
  ended.trace = folder.Read("t.vcd");
  ended.errorOutput = folder.Read("stderr.txt");
  ended.noticed = std::filesystem::exists(folder / "notice");
  return ended;
}

void ExpectTrackCut(const Ended& ended) {
  const auto end = EndOf(ended.trace);
  EXPECT_EQ(end.levels, "00") << "the track was left powered";
  EXPECT_TRUE(end.timeLineLast) << "the last level needs a length";
}

struct CrashCase {
  Death death;
  int signal;  // the one it must die of
};

void PrintTo(const CrashCase& test, std::ostream* out) {
  PrintTo(test.death, out);
  *out << ", dies of SIG" << sigabbrev_np(test.signal);
}

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, CutsTheTrackFinishesTheTraceThenDiesOfTheSameSignal) {
  const auto [death, signalNumber] = GetParam();
  const Ended ended = RunAndEnd(death, death == Death::kSignalFromOutside ? signalNumber : 0);
  ASSERT_TRUE(ended.status.has_value())
      << "still running, or hung, " << kEndsWithin.count() << " s on";
  ASSERT_TRUE(WIFSIGNALED(*ended.status)) << "exited with " << WEXITSTATUS(*ended.status);
  EXPECT_EQ(WTERMSIG(*ended.status), signalNumber) << strsignal(WTERMSIG(*ended.status));
  ExpectTrackCut(ended);
  EXPECT_NE(ended.errorOutput.find("le circuit est coupé"), std::string::npos) << ended.errorOutput;
  EXPECT_FALSE(ended.noticed) << "a crash is not an exit";
}

INSTANTIATE_TEST_SUITE_P(
    SignalsAndFaults, Crash,
    ::testing::Values(
        CrashCase{Death::kSignalFromOutside, SIGSEGV}, CrashCase{Death::kSignalFromOutside, SIGBUS},
        CrashCase{Death::kSignalFromOutside, SIGFPE}, CrashCase{Death::kSignalFromOutside, SIGILL},
        CrashCase{Death::kSignalFromOutside, SIGABRT}, CrashCase{Death::kAbort, SIGABRT},
        CrashCase{Death::kTerminate, SIGABRT}, CrashCase{Death::kBadPointer, SIGSEGV},
        CrashCase{Death::kStackOverflow, SIGSEGV}, CrashCase{Death::kDivideByZero, SIGFPE},
        CrashCase{Death::kIllegalInstruction, SIGILL}, CrashCase{Death::kBusError, SIGBUS}));

class ExitHook : public ::testing::TestWithParam<Death> {};

TEST_P(ExitHook, AnExitFromDeepInsideCutsTheTrackAndKeepsItsStatus) {
  const Ended ended = RunAndEnd(GetParam());
  ASSERT_TRUE(ended.status.has_value());
  ASSERT_TRUE(WIFEXITED(*ended.status)) << strsignal(WTERMSIG(*ended.status));
  EXPECT_EQ(WEXITSTATUS(*ended.status), kExitStatus);
  ExpectTrackCut(ended);
  EXPECT_TRUE(ended.noticed) << "the program is told, to say why";
}

INSTANTIATE_TEST_SUITE_P(ExitAndQuickExit, ExitHook,
                         ::testing::Values(Death::kExitDeepInside, Death::kQuickExitDeepInside));

// Its write from a signal handler faults, as a port gone bad might.
class FaultingPort final : public track::Port {
 public:
  void Open() override {}
  void Write(std::uint8_t) override {}
  void WriteFromTrap(std::uint8_t value) noexcept override {
    volatile std::uint8_t* volatile nowhere = nullptr;
    *nowhere = value;
  }
  std::uint8_t ReadStatus() override { return track::kIdleStatus; }
  void Close() override {}
  std::string Name() const override { return "un port qui plante"; }
};

class FaultInTheHandler : public ::testing::TestWithParam<Death> {};

TEST_P(FaultInTheHandler, EndsTheProgramInsteadOfComingBackToIt) {
  const Ended ended = RunAndEnd(GetParam(), 0, [] { return std::make_unique<FaultingPort>(); });
  ASSERT_TRUE(ended.status.has_value()) << "the handler looped on its own fault";
  ASSERT_TRUE(WIFSIGNALED(*ended.status));
  EXPECT_EQ(WTERMSIG(*ended.status), SIGSEGV);
}

INSTANTIATE_TEST_SUITE_P(AfterACrashOrAnExit, FaultInTheHandler,
                         ::testing::Values(Death::kBadPointer, Death::kAbort,
                                           Death::kExitDeepInside));

TEST(ExitHookOnceReleased, DoesNothing) {
  TempFolder folder;
  noticeFile = folder / "notice";
  const auto child = track_testing::Fork([&](int ready) {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "t.vcd"));
    {
      const track::CutOnFatalEnds crashOrExit(port, LeaveNotice);
      track::CountedTrackSignal signal(port);
      signal.Start(track::Timing::FromQ1(50));
      signal.SendPacket(18, kIdlePacket);
      port.Release();
    }
    folder.Write("released.vcd", folder.Read("t.vcd"));
    track_testing::SayGoing(ready);
    std::exit(0);
  });
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  const auto status = track_testing::WaitAtMost(child, kEndsWithin);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(folder.Read("t.vcd"), folder.Read("released.vcd"))
      << "the trace was written after the end";
  EXPECT_FALSE(std::filesystem::exists(folder / "notice"));
  EXPECT_EQ(EndOf(folder.Read("t.vcd")).levels, "00");
}

}  // namespace
