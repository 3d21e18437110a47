// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of ending while a serial line powers the track, each in a child
// process: the power line is dropped, by the trap, before anything else is
// done to the device. The device notes its calls and its pins in memory the
// parent reads after the child's death.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"
#include "tests/track/ending/deaths.h"
#include "tests/track/ending/shared_pins_device.h"
#include "tests/track/signal/model_clock.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/stop_traps.h"
#include "track/serial/serial_port.h"
#include "track/serial/serial_track_signal.h"
#include "track/virtual/virtual_serial_adapter.h"

namespace {

using testing_support::TempFolder;
using track::serial::PowerLine;
using track_testing::Death;
using track_testing::kEndsWithin;
using track_testing::kExitStatus;
using track_testing::kIdlePacket;
using track_testing::SharedLine;
using track_testing::SharedMapping;

const PowerLine kRts{PowerLine::Kind::kRts, false};
const PowerLine kActiveLowRts{PowerLine::Kind::kRts, true};

// The letter of RTS set to the level that powers the track, or cuts it.
char RtsLetter(const PowerLine& power, bool powered) {
  return (powered != power.activeLow) ? 'R' : 'r';
}

// In the child: the program's guards around a serial line whose track is
// powered by idle packets, then the death asked for; a signal from outside
// finds the writer keeping its queue.
[[noreturn]] void DriveThenDie(SharedLine& shared, const PowerLine& power, Death death,
                               const std::filesystem::path& folder, int ready) {
  track_testing::WithoutCore();
  const int errors = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(errors, STDERR_FILENO);
  auto driver = std::make_unique<track::serial::SerialPort>(
      std::make_unique<track_testing::SharedPinsDevice>(shared), power);
  track::serial::SerialPort& serial = *driver;
  track::TrackPort port(std::move(driver));
  const track::StopOnTraps stop(port);
  const track::CutOnFatalEnds crashOrExit(port);
  track::serial::SerialTrackSignal signal(port, serial);
  signal.Start({});
  signal.SendPacket(18, kIdlePacket);
  track_testing::SayGoing(ready);
  track_testing::Die(death, folder);
  for (;;) signal.SendPacket(18, kIdlePacket);
}

struct Ended {
  std::optional<int> status;
  std::string calls;
  int rtsHigh = -1;
  std::string errorOutput;
};

Ended RunAndEnd(const PowerLine& power, Death death, int signalFromOutside) {
  SharedMapping shared;
  if (!shared.mapped()) return {};
  TempFolder folder;
  const auto child = track_testing::Fork(
      [&](int ready) { DriveThenDie(shared.line(), power, death, folder.path(), ready); });
  EXPECT_TRUE(track_testing::WaitUntilGoing(child)) << "the child never got going";
  if (signalFromOutside != 0) {
    ::usleep(20'000);
    ::kill(child.pid, signalFromOutside);
  }
  Ended ended;
  ended.status = track_testing::WaitAtMost(child, kEndsWithin);
  ended.calls = shared.line().Calls();
  ended.rtsHigh = shared.line().rtsHigh.load();
  ended.errorOutput = folder.Read("stderr.txt");
  return ended;
}

// The line opened with the track cut, the first bytes went out, TX was let
// go to them and the track powered; then only bytes, until the trap's cut:
// the pin at the level that cuts first, then the queue thrown away, and
// nothing after it.
void ExpectCutFirst(const Ended& ended, const PowerLine& power) {
  const std::string cutting(1, RtsLetter(power, false));
  const std::string powering(1, RtsLetter(power, true));
  EXPECT_TRUE(std::regex_match(ended.calls,
                               std::regex("O" + cutting + "WG" + powering + "W*T" + cutting + "X")))
      << ended.calls;
  EXPECT_EQ(ended.rtsHigh, cutting == "R" ? 1 : 0) << "the pin was left powering the track";
}

std::string PowerName(const PowerLine& power) { return power.activeLow ? "NotRts" : "Rts"; }

class SerialTrap : public ::testing::TestWithParam<std::tuple<int, PowerLine>> {};

TEST_P(SerialTrap, ThatWouldEndTheProgramDropsThePowerLineFirst) {
  const auto [signalNumber, power] = GetParam();
  if (signalNumber == SIGKILL) GTEST_SKIP() << "SIGKILL cannot be caught";
  if (!track_testing::EndsAProcessUnhandled(signalNumber))
    GTEST_SKIP() << "it does not end a process";
  const Ended ended = RunAndEnd(power, Death::kSignalFromOutside, signalNumber);
  ASSERT_TRUE(ended.status.has_value())
      << "still running, or hung, " << kEndsWithin.count() << " s on";
  if (WIFEXITED(*ended.status)) {
    EXPECT_EQ(WEXITSTATUS(*ended.status), 128 + signalNumber);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*ended.status));
    EXPECT_EQ(WTERMSIG(*ended.status), signalNumber);
  }
  ExpectCutFirst(ended, power);
}

std::string TrapName(const ::testing::TestParamInfo<std::tuple<int, PowerLine>>& info) {
  const int number = std::get<0>(info.param);
  const char* name = sigabbrev_np(number);
  const std::string signal = (name == nullptr || number >= SIGRTMIN)
                                 ? "Signal" + std::to_string(number)
                                 : std::string("SIG") + name;
  return signal + "_" + PowerName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(OneByOne, SerialTrap,
                         ::testing::Combine(::testing::Range(1, NSIG),
                                            ::testing::Values(kRts, kActiveLowRts)),
                         TrapName);

struct DeathCase {
  Death death;
  PowerLine power;
};

void PrintTo(const DeathCase& test, std::ostream* out) {
  PrintTo(test.death, out);
  *out << ", " << PowerName(test.power);
}

class SerialDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(SerialDeath, DropsThePowerLineFirstAndEndsAsItWould) {
  const auto [death, power] = GetParam();
  const Ended ended = RunAndEnd(power, death, 0);
  ASSERT_TRUE(ended.status.has_value()) << "still running, or hung";
  if (death == Death::kExitDeepInside || death == Death::kQuickExitDeepInside) {
    ASSERT_TRUE(WIFEXITED(*ended.status)) << strsignal(WTERMSIG(*ended.status));
    EXPECT_EQ(WEXITSTATUS(*ended.status), kExitStatus);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*ended.status));
    EXPECT_NE(ended.errorOutput.find("le circuit est coupé"), std::string::npos)
        << ended.errorOutput;
  }
  ExpectCutFirst(ended, power);
}

INSTANTIATE_TEST_SUITE_P(CrashesAndExits, SerialDeath,
                         ::testing::Values(DeathCase{Death::kBadPointer, kRts},
                                           DeathCase{Death::kBadPointer, kActiveLowRts},
                                           DeathCase{Death::kAbort, kRts},
                                           DeathCase{Death::kStackOverflow, kActiveLowRts},
                                           DeathCase{Death::kDivideByZero, kRts},
                                           DeathCase{Death::kExitDeepInside, kRts},
                                           DeathCase{Death::kExitDeepInside, kActiveLowRts},
                                           DeathCase{Death::kQuickExitDeepInside, kActiveLowRts}));

dcc::BitCells CellsOf(std::uint8_t byte) {
  dcc::BitCells cells{};
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<std::int16_t>((byte >> (7 - i)) & 1);
  return cells;
}

// A speed packet to locomotive 3: 01DCSSSS, D set for forward.
std::vector<dcc::BitCells> SpeedPacket(std::uint8_t instruction) {
  return {CellsOf(3), CellsOf(instruction), CellsOf(static_cast<std::uint8_t>(3 ^ instruction))};
}

constexpr std::uint8_t kForward = 0x68;
constexpr std::uint8_t kReverse = 0x48;

// A run ends as the operations end it: the signal cuts, then the port is
// let go. The power line drops only once the bytes queued have left TX, so
// the last packet, the only one in reverse, reaches the rails.
TEST(SerialNormalEnd, ThePowerGoesOffOnlyOnceTheLastPacketHasReachedTheRails) {
  using Adapter = track::BasicVirtualSerialAdapter<testing_support::ModelClock>;
  constexpr int kPackets = 30;
  for (const PowerLine& power : {kRts, kActiveLowRts}) {
    SCOPED_TRACE(PowerName(power));
    testing_support::ModelTime time;
    track::VirtualSerialSetup setup;
    setup.power = power;
    auto owned = std::make_unique<Adapter>(setup, testing_support::ModelClock{&time});
    Adapter& adapter = *owned;
    auto driver = std::make_unique<track::serial::SerialPort>(std::move(owned), power);
    track::serial::SerialPort& serial = *driver;
    track::TrackPort port(std::move(driver));
    track::serial::BasicSerialTrackSignal<testing_support::ModelClock> signal(
        port, serial, testing_support::ModelClock{&time});
    signal.Start({});
    for (int i = 0; i < kPackets; ++i) {
      signal.SendPacket(14, SpeedPacket(i + 1 < kPackets ? kForward : kReverse));
      signal.SendGap(1);
    }
    ASSERT_GT(adapter.queued(), 0u) << "nothing was left queued to end with";
    signal.WriteLines(track::kPowerOff);
    port.Release();

    EXPECT_FALSE(adapter.powered());
    EXPECT_EQ(adapter.decoder().goodPackets(), kPackets);
    EXPECT_FALSE(adapter.decoder().state().forward) << "the last packet never reached the rails";
  }
}

}  // namespace
