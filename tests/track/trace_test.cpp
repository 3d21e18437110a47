#include "track/trace.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/temp_folder.h"
#include "track/track_port.h"
#include "track/virtual_port.h"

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
    for (const int value : {2, 3, 3, 2, 3, 0, 0, 1}) port.WriteLines(static_cast<std::uint8_t>(value));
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

TEST(Trace, GrowsByAppendingAndKeepsItsTimesRising) {
  TempFolder folder;
  track::Trace trace(folder / "run.vcd", 8);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) trace.Record(static_cast<std::uint8_t>(2 + i % 2));
    const std::string before = folder.Read("run.vcd");
    trace.WriteOut();
    EXPECT_TRUE(folder.Read("run.vcd").starts_with(before));
  }
  long long end = 0;
  const auto changes = ReadChanges(folder.Read("run.vcd").substr(std::string(kHeader).size()), &end);
  EXPECT_EQ(changes.size(), 60u) << "a full buffer is written out, not dropped";
}

TEST(Trace, TheAckWireShowsTheLineAsReadBesideD0AndD1) {
  TempFolder folder;
  {
    track::Trace trace(folder / "run.vcd", track::Trace::kDefaultCapacity, true);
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
      if (now.find('?') == std::string::npos && (levels.empty() || levels.back() != now)) levels.push_back(now);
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

TEST(Trace, ARunWithoutWritesIsAHeaderAlone) {
  TempFolder folder;
  { track::Trace trace(folder / "run.vcd"); trace.WriteOut(); }
  EXPECT_EQ(folder.Read("run.vcd"), kHeader);
}

TEST(Trace, AFileThatCannotBeCreatedIsRefusedWithItsName) {
  TempFolder folder;
  try {
    track::Trace trace(folder / "missing" / "run.vcd");
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("run.vcd"), std::string::npos) << error.what();
  }
}

}  // namespace
