// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"
#include "tests/track/ending/deaths.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/last_words.h"
#include "track/ending/stop_traps.h"
#include "track/signal/counted_track_signal.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;
using track_testing::Death;
using track_testing::EndOf;
using track_testing::kEndsWithin;
using track_testing::kExitStatus;
using track_testing::kIdlePacket;

// The port's latch in memory shared with the test, which reads what the
// lines hold once the child is gone.
class SharedLatchPort final : public track::Port {
 public:
  explicit SharedLatchPort(volatile std::uint8_t* latch) : latch_(latch) {}
  void Open() override {}
  void Write(std::uint8_t value) override { *latch_ = value; }
  void WriteFromTrap(std::uint8_t value) noexcept override { *latch_ = value; }
  std::uint8_t ReadStatus() override { return track::kIdleStatus; }
  void Close() override {}
  std::string Name() const override { return "un verrou partagé"; }

 private:
  volatile std::uint8_t* latch_;
};

struct EndingCase {
  Death death;
  bool diesOfSignal;
  int status;  // the signal, or exit()'s status
};

// Runs `drive(port, folder, ready)` in a child process, the guards set on
// a port whose latch lives in memory shared with the test, and checks that
// the child ended as `ending` says with the lines and its trace at 0.
template <class Drive>
void ExpectTheTrackCutAtTheEnd(const EndingCase& ending, Drive drive) {
  TempFolder folder;
  void* shared = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* latch = static_cast<volatile std::uint8_t*>(shared);
  const auto child = track_testing::Fork([&](int ready) {
    const int errors = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
    track::TrackPort port(std::make_unique<SharedLatchPort>(latch),
                          std::make_unique<track::Trace>(folder / "t.vcd"));
    const track::StopOnTraps stop(port);
    const track::CutOnFatalEnds crashOrExit(port);
    drive(port, folder.path(), ready);
  });
  ASSERT_TRUE(track_testing::WaitUntilGoing(child));
  const auto status = track_testing::WaitAtMost(child, kEndsWithin);
  ASSERT_TRUE(status.has_value());
  if (ending.diesOfSignal) {
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), ending.status);
  } else {
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), ending.status);
  }
  EXPECT_EQ(*latch, 0) << "the lines were left at " << int{*latch};
  EXPECT_EQ(EndOf(folder.Read("t.vcd")).levels, "00");
  ::munmap(shared, 1);
}

[[noreturn]] void SendIdlePackets(track::TrackPort& port, int ready) {
  track::CountedTrackSignal signal(port);
  signal.Start(track::Timing::FromQ1(50));
  signal.SendPacket(18, kIdlePacket);
  track_testing::SayGoing(ready);
  for (;;) signal.SendPacket(18, kIdlePacket);
}

// The death on a thread that does not drive the port.
struct OtherThreadCase : EndingCase {};

void PrintTo(const OtherThreadCase& test, std::ostream* out) {
  PrintTo(test.death, out);
  *out << " on another thread";
}

class OnAnotherThread : public ::testing::TestWithParam<OtherThreadCase> {};

TEST_P(OnAnotherThread, TheDrivingThreadWritesNothingAfterTheCut) {
  const Death death = GetParam().death;
  ExpectTheTrackCutAtTheEnd(
      GetParam(), [death](track::TrackPort& port, const std::filesystem::path& folder, int ready) {
        std::thread([folder, death] {
          ::usleep(20'000);
          track_testing::Die(death, folder);
        }).detach();
        SendIdlePackets(port, ready);
      });
}

// A program whose signal runs on a thread of its own, as the station's
// engine does: that thread takes the driving over from the one that set
// the guards, which then meets its end. Without the hand-over, the cut
// from the main thread would leave the signal's thread writing.
// kSignalFromOutside stands for SIGUSR1 raised on the main thread.
struct MainThreadCase : EndingCase {};

void PrintTo(const MainThreadCase& test, std::ostream* out) {
  if (test.death == Death::kSignalFromOutside) {
    *out << "SIGUSR1";
  } else {
    PrintTo(test.death, out);
  }
  *out << " on the main thread";
}

class WhileAThreadOfItsOwnDrives : public ::testing::TestWithParam<MainThreadCase> {};

TEST_P(WhileAThreadOfItsOwnDrives, ItWritesNothingAfterTheCut) {
  const Death death = GetParam().death;
  ExpectTheTrackCutAtTheEnd(
      GetParam(), [death](track::TrackPort& port, const std::filesystem::path& folder, int ready) {
        std::thread([&port, ready] {
          const track::DrivingFromThisThread driving;
          SendIdlePackets(port, ready);
        }).detach();
        ::usleep(50'000);
        if (death == Death::kSignalFromOutside) ::pthread_kill(::pthread_self(), SIGUSR1);
        track_testing::Die(death, folder);
        for (;;) ::pause();
      });
}

// The stop trap, raised on the main thread, is passed on to the thread
// that drives.
INSTANTIATE_TEST_SUITE_P(
    OnTheMainThread, WhileAThreadOfItsOwnDrives,
    ::testing::Values(MainThreadCase{{Death::kSignalFromOutside, false, 128 + SIGUSR1}},
                      MainThreadCase{{Death::kBadPointer, true, SIGSEGV}},
                      MainThreadCase{{Death::kAbort, true, SIGABRT}},
                      MainThreadCase{{Death::kExitDeepInside, false, kExitStatus}}));

INSTANTIATE_TEST_SUITE_P(CrashOrExit, OnAnotherThread,
                         ::testing::Values(OtherThreadCase{{Death::kBadPointer, true, SIGSEGV}},
                                           OtherThreadCase{{Death::kAbort, true, SIGABRT}},
                                           OtherThreadCase{
                                               {Death::kExitDeepInside, false, kExitStatus}}));

}  // namespace
