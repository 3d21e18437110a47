// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/trace/trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"
#include "track/decode/vcd_reader.h"
#include "track/port/track_port.h"
#include "track/virtual/virtual_port.h"

namespace {

using testing_support::TempFolder;

constexpr const char* kHeader =
    "$timescale 1 ns $end\n"
    "$scope module port $end\n"
    "$var wire 1 ! D0 $end\n"
    "$var wire 1 \" D1 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

// (time, D0, D1) at each change, read back from the file.
struct Change {
  long long time;
  std::string levels;
};

std::vector<Change> ReadChanges(const std::string& body, long long* endTime) {
  std::vector<Change> changes;
  std::istringstream in(body);
  long long now = -1;
  for (std::string token; in >> token;) {
    if (token[0] == '#') {
      const long long time = std::stoll(token.substr(1));
      EXPECT_GT(time, now) << "times must rise strictly";
      now = time;
      *endTime = time;
      continue;
    }
    if (changes.empty() || changes.back().time != now) {
      changes.push_back({now, changes.empty() ? "??" : changes.back().levels});
    }
    changes.back().levels[token[1] == '!' ? 0 : 1] = token[0];
  }
  return changes;
}

TEST(Trace, RecordsEveryChangeOfTheLinesFromTheFirstWriteAtZero) {
  TempFolder folder;
  {
    track::TrackPort port(std::make_unique<track::VirtualPort>(),
                          std::make_unique<track::Trace>(folder / "run.vcd"));
    for (const int value : {2, 3, 3, 2, 3, 0, 0, 1})
      port.WriteLines(static_cast<std::uint8_t>(value));
  }
  const std::string text = folder.Read("run.vcd");
  ASSERT_TRUE(text.starts_with(kHeader));
  long long end = 0;
  const auto changes = ReadChanges(text.substr(std::string(kHeader).size()), &end);
  // D0 then D1 for each value: 2 → "01", 3 → "11", 0 → "00", 1 → "10".
  std::vector<std::string> levels;
  for (const auto& change : changes) levels.push_back(change.levels);
  EXPECT_EQ(levels, (std::vector<std::string>{"01", "11", "01", "11", "00", "10"}));
  EXPECT_EQ(changes.front().time, 0);
  EXPECT_GT(end, changes.back().time) << "the last level needs a length";
  // Plausible times: a virtual write takes well under a millisecond.
  EXPECT_LT(changes.back().time, 50'000'000);
}

std::vector<Change> ChangesIn(const std::string& text) {
  long long end = 0;
  return ReadChanges(text.substr(std::string(kHeader).size()), &end);
}

// A writer that only writes when asked: what the file holds depends on the
// test alone.
constexpr std::chrono::hours kNeverByItself{1};

TEST(Trace, GrowsByAppendingAndKeepsItsTimesRising) {
  TempFolder folder;
  track::Trace trace(folder / "run.vcd", 8, kNeverByItself);
  for (int round = 0; round < 3; ++round) {
    // A full ring each round: its slots are used again once written out.
    for (int i = 0; i < 8; ++i) trace.Record(static_cast<std::uint8_t>(2 + i % 2));
    const std::string before = folder.Read("run.vcd");
    trace.WriteOut();
    EXPECT_TRUE(folder.Read("run.vcd").starts_with(before));
  }
  EXPECT_EQ(ChangesIn(folder.Read("run.vcd")).size(), 24u);
}

TEST(Trace, TheWriterThreadWritesOutWithoutBeingAsked) {
  TempFolder folder;
  track::Trace trace(folder / "run.vcd", 8, std::chrono::milliseconds(1));
  std::size_t seen = 0;
  for (int round = 1; round <= 5; ++round) {
    for (int i = 0; i < 6; ++i) trace.Record(static_cast<std::uint8_t>(2 + i % 2));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((seen = ChangesIn(folder.Read("run.vcd")).size()) < 6u * round &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(seen, 6u * round) << "round " << round;
  }
  EXPECT_NO_THROW(trace.WriteOut()) << "nothing was lost";
}

TEST(Trace, AFullRingStopsTheRecordingAndSaysSoAtEveryWriteOut) {
  TempFolder folder;
  track::Trace trace(folder / "run.vcd", 8, kNeverByItself);
  for (int i = 0; i < 20; ++i) trace.Record(static_cast<std::uint8_t>(2 + i % 2));
  for (int writeOut = 0; writeOut < 2; ++writeOut) {
    EXPECT_THAT([&] { trace.WriteOut(); },
                testing::ThrowsMessage<sys::FileError>(testing::AllOf(
                    testing::HasSubstr("run.vcd"), testing::HasSubstr(" 12 changements"),
                    testing::ContainsRegex("s'arrête à 0,[0-9]{3} s :"))))
        << "write-out " << writeOut;
  }
  trace.Record(2);
  trace.Record(3);
  EXPECT_THROW(trace.WriteOut(), sys::FileError);
  // What it kept is the truth up to the stop, and nothing after it: a later
  // stretch would read as the lines held still in between.
  EXPECT_EQ(ChangesIn(folder.Read("run.vcd")).size(), 8u);
}

// In a child, where the limit on file sizes harms no one else: the writer
// thread meets a write that fails, and WriteOut must say so.
TEST(Trace, AWriteThatFailsOnTheWriterThreadIsReportedByWriteOut) {
  TempFolder folder;
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit small{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &small);
    track::Trace trace(folder / "run.vcd", 1024, kNeverByItself);
    for (int i = 0; i < 1000; ++i) trace.Record(static_cast<std::uint8_t>(2 + i % 2));
    try {
      trace.WriteOut();
    } catch (const sys::FileError& error) {
      const bool named = std::string(error.what()).find("run.vcd") != std::string::npos;
      ::_exit(error.error() == EFBIG && named ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the failure went unsaid; 2: not EFBIG, or the file unnamed";
}

TEST(Trace, TheAckWireShowsTheLineAsReadBesideD0AndD1) {
  TempFolder folder;
  {
    track::Trace trace(folder / "run.vcd", track::Trace::kDefaultCapacity,
                       track::Trace::kDefaultDrainEvery, true);
    trace.Record(2);
    trace.Record(3);
    trace.RecordAck(true);
    trace.RecordAck(true);
    trace.Record(2);
    trace.Record(3);
    trace.RecordAck(false);
    trace.Record(0);
    trace.WriteOut();
  }
  const std::string text = folder.Read("run.vcd");
  const std::string header = "$var wire 1 \" D1 $end\n$var wire 1 # ACK $end\n$upscope $end\n";
  ASSERT_NE(text.find(header), std::string::npos) << text;
  // D0, D1 and ACK after each time line.
  std::vector<std::string> levels;
  std::string now = "???";
  std::istringstream in(text.substr(text.find("$enddefinitions $end\n") + 22));
  for (std::string token; in >> token;) {
    if (token[0] == '#') {
      if (now.find('?') == std::string::npos && (levels.empty() || levels.back() != now))
        levels.push_back(now);
      continue;
    }
    now[token[1] == '!' ? 0 : token[1] == '"' ? 1 : 2] = token[0];
  }
  if (levels.back() != now) levels.push_back(now);
  EXPECT_EQ(levels, (std::vector<std::string>{"010", "110", "111", "011", "111", "110", "000"}));
}

TEST(Trace, WithoutTheAckWireReadingsLeaveNoMark) {
  TempFolder folder;
  {
    track::Trace trace(folder / "run.vcd");
    trace.Record(3);
    trace.RecordAck(true);
    trace.Record(2);
    trace.WriteOut();
  }
  const std::string text = folder.Read("run.vcd");
  EXPECT_TRUE(text.starts_with(kHeader));
  EXPECT_EQ(text.find(" # "), std::string::npos);
  EXPECT_EQ(text.find("1#"), std::string::npos) << text;
}

// A serial line's signal hands over changes with the times it computed;
// the header says so, and the program's own reader still reads the file.
TEST(Trace, TimesComputedFromTheRateAreSaidSoInTheHeaderAndReadBack) {
  TempFolder folder;
  {
    track::Trace trace(folder / "run.vcd", track::Trace::kDefaultCapacity,
                       track::Trace::kDefaultDrainEvery, false,
                       track::TraceTimes::kComputedFromRate);
    const std::int64_t start = 5'000'000'000;
    for (const auto& [value, at] : {std::pair{3, 0}, {2, 58'000}, {3, 116'000}, {2, 348'000}})
      trace.RecordAt(static_cast<std::uint8_t>(value), start + at);
    trace.WriteOut();
  }
  const std::string text = folder.Read("run.vcd");
  ASSERT_TRUE(text.starts_with("$comment Ligne série : les temps de ce fichier sont calculés"))
      << text;
  EXPECT_NE(text.find("ils ne sont pas mesurés. $end\n" + std::string(kHeader)), std::string::npos)
      << text;
  std::istringstream in(text);
  track::decode::VcdReader reader(in);
  ASSERT_TRUE(reader.Follow("D0", 0));
  ASSERT_TRUE(reader.Follow("D1", 1));
  std::vector<std::pair<long long, int>> steps;
  for (track::decode::LevelStep step; reader.Next(step);)
    steps.emplace_back(step.time / 1000, step.levels);
  EXPECT_EQ(steps, (std::vector<std::pair<long long, int>>{
                       {0, 3}, {58'000, 2}, {116'000, 3}, {348'000, 2}}));
}

TEST(Trace, ARunWithoutWritesIsAHeaderAlone) {
  TempFolder folder;
  {
    track::Trace trace(folder / "run.vcd");
    trace.WriteOut();
  }
  EXPECT_EQ(folder.Read("run.vcd"), kHeader);
}

TEST(Trace, AFileThatCannotBeCreatedIsRefusedWithItsName) {
  TempFolder folder;
  const auto missing = folder / "missing";
  EXPECT_THAT([&] { track::Trace trace(missing / "run.vcd"); },
              testing::ThrowsMessage<std::exception>(testing::StrEq(
                  "Impossible de créer la trace « run.vcd » (dans " + missing.string() +
                  ") : dossier " + missing.string() + " introuvable.")));
}

}  // namespace
