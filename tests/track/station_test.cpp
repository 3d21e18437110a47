// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/station.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "store/data_files.h"
#include "system/file_error.h"
#include "tests/support/temp_folder.h"
#include "tests/track/ending/child_run.h"

namespace {

using testing::HasSubstr;
using testing_support::TempFolder;
using testing_support::WorkingDirectory;

constexpr const char* kAddressThree = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n";

track::TrackOptions Virtual() {
  track::TrackOptions options;
  options.port.kind = track::PortChoice::Kind::kVirtual;
  return options;
}

track::TrackOptions TracedTo(const std::filesystem::path& trace,
                             track::TrackOptions options = Virtual()) {
  options.trace = trace;
  return options;
}

class StationTrace : public ::testing::TestWithParam<const char*> {};

TEST_P(StationTrace, OverADataFileIsRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  folder.Write("loco1.txt", kAddressThree);
  folder.Write("freq.txt", "2300\r\n");
  std::filesystem::create_symlink("loco1.txt", folder / "run.vcd");
  const WorkingDirectory here(folder.path());
  EXPECT_THAT(
      [] { track::Station(TracedTo(GetParam()), {}, store::RefuseTraceOverDataFile); },
      testing::ThrowsMessage<sys::InputError>(HasSubstr("la trace ne peut pas être écrite")));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThree);
  EXPECT_EQ(folder.Read("freq.txt"), "2300\r\n");
}

INSTANTIATE_TEST_SUITE_P(Spellings, StationTrace,
                         ::testing::Values("loco1.txt", "./freq.txt", "run.vcd"));

TEST(Station, ThatCannotCreateItsTraceSaysWhich) {
  EXPECT_THAT(
      [] {
        track::Station(TracedTo("/nonexistent-folder/run.vcd"), {}, store::RefuseTraceOverDataFile);
      },
      testing::ThrowsMessage<sys::FileError>(HasSubstr("run.vcd")));
}

TEST(Station, TimesItsSignalByTheClockUnlessToldToCount) {
  track::Station clocked(Virtual(), {}, store::RefuseTraceOverDataFile);
  EXPECT_FALSE(clocked.signal().NeedsDelayCount());
}

TEST(Station, CountsWhenTold) {
  track::TrackOptions options = Virtual();
  options.timing = track::SignalTiming::kCount;
  track::Station counted(options, {}, store::RefuseTraceOverDataFile);
  EXPECT_TRUE(counted.signal().NeedsDelayCount());
}

TEST(Station, ListensOnlyWithACurrentSensorAndShowsTheVirtualDecoder) {
  track::Station deaf(Virtual(), {}, store::RefuseTraceOverDataFile);
  EXPECT_EQ(deaf.listening(), nullptr);
  ASSERT_NE(deaf.virtualPort(), nullptr);
  EXPECT_EQ(deaf.virtualPort()->decoder().cv(1), 3);
}

TEST(Station, HearsTheDecoderOnTheLineOfItsSensor) {
  track::TrackOptions options = Virtual();
  options.ack = track::AckLine{track::StatusLine::kAck, false};
  track::Station station(options, {}, store::RefuseTraceOverDataFile);
  EXPECT_NE(station.listening(), nullptr);
}

TEST(Station, OnAParallelPortHasNoVirtualDecoder) {
  track::TrackOptions options;
  options.port.device = "/dev/parport-none";
  track::Station station(options, {}, store::RefuseTraceOverDataFile);
  EXPECT_EQ(station.virtualPort(), nullptr) << "the port opens at its first write";
}

// In a child: a station with a trace, the track powered, then a signal
// that its guards must catch.
int StationStoppedBy(const TempFolder& folder, int signalNumber) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    track::Station station(TracedTo(folder / "t.vcd"), {}, store::RefuseTraceOverDataFile);
    station.signal().Start({});
    station.signal().WriteLines(track::kTrackPowerLine);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(98);
    for (;;) station.signal().SendGap(20);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool going = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (going) ::kill(child, signalNumber);
  int status = 0;
  ::waitpid(child, &status, 0);
  return going ? status : -1;
}

TEST(Station, CutsTheTrackOnAStopSignalItsProgramNeverHandledItself) {
  TempFolder folder;
  const int status = StationStoppedBy(folder, SIGUSR1);
  ASSERT_TRUE(WIFEXITED(status)) << "died of the signal";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGUSR1);
  const auto end = track_testing::EndOf(folder.Read("t.vcd"));
  EXPECT_EQ(end.levels, "00") << "the track was left powered";
  EXPECT_TRUE(end.timeLineLast);
}

TEST(Station, LetsGoOfItsGuards) {
  struct sigaction before {};
  ::sigaction(SIGUSR2, nullptr, &before);
  { const track::Station station(Virtual(), {}, store::RefuseTraceOverDataFile); }
  struct sigaction after {};
  ::sigaction(SIGUSR2, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
