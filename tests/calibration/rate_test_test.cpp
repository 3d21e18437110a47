// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/rate_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/file_error.h"
#include "tests/calibration/rig.h"

namespace {

using calibration_test::AreSquareCycles;
using calibration_test::Rig;

constexpr std::size_t kTestWrites = 100'000;

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

TEST(RateTest, ShowsTheTimeAndTheRateOfFiftyThousandCycles) {
  Rig rig([](double) { return 8000.0; });
  rig.folder.Write("freq.txt", "3\r\n");
  calibration::RunRateTest(rig.window, rig.port, rig.clock, rig.data);

  EXPECT_EQ(rig.clock.linesAtStart, (std::vector<std::vector<std::string>>{{"q1= 3"}}));
  // The "q1=" line is gone by the time the clock is read again.
  EXPECT_EQ(rig.clock.linesAtEnd, (std::vector<std::vector<std::string>>{{}}));
  EXPECT_EQ(rig.window.lines, (std::vector<std::string>{"dt= 6.250000", "f= 8000.0"}));
  EXPECT_EQ(rig.writes.size(), kTestWrites);
  EXPECT_TRUE(AreSquareCycles(rig.writes));
}

TEST(RateTest, KeepsTheFractionOfAHandWrittenCount) {
  Rig rig([](double) { return 8000.0; });
  rig.folder.Write("freq.txt", "2.5\r\n");
  calibration::RunRateTest(rig.window, rig.port, rig.clock, rig.data);
  EXPECT_EQ(rig.clock.linesAtStart, (std::vector<std::vector<std::string>>{{"q1= 2.5"}}));
}

TEST(RateTest, WritesNoFile) {
  Rig rig([](double) { return 8000.0; });
  rig.folder.Write("freq.txt", "2\r\n");
  const auto readOnly = std::filesystem::perms::owner_read;
  std::filesystem::permissions(rig.folder / "freq.txt", readOnly);
  calibration::RunRateTest(rig.window, rig.port, rig.clock, rig.data);

  EXPECT_EQ(FilesIn(rig.folder.path()), std::set<std::string>{"freq.txt"});
  EXPECT_EQ(rig.folder.Read("freq.txt"), "2\r\n");
  EXPECT_EQ(std::filesystem::status(rig.folder / "freq.txt").permissions(), readOnly);
}

TEST(RateTest, ShowsAnInfiniteRateWhenTheClockDidNotMove) {
  Rig rig([](double) { return std::numeric_limits<double>::infinity(); });
  rig.folder.Write("freq.txt", "0\r\n");
  calibration::RunRateTest(rig.window, rig.port, rig.clock, rig.data);
  EXPECT_EQ(rig.window.lines, (std::vector<std::string>{"dt= 0.000000", "f= infini"}));
}

struct RefusedFile {
  const char* name;
  std::optional<std::string> bytes;  // none: no freq.txt at all
};

void PrintTo(const RefusedFile& test, std::ostream* out) { *out << test.name; }

class RateTestRefuses : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RateTestRefuses, BeforeTouchingThePort) {
  Rig rig([](double) { return 8000.0; });
  if (GetParam().bytes) rig.folder.Write("freq.txt", *GetParam().bytes);
  rig.window.lines = {"p= 261"};

  EXPECT_THAT([&] { calibration::RunRateTest(rig.window, rig.port, rig.clock, rig.data); },
              testing::ThrowsMessage<sys::FileError>(testing::HasSubstr("freq.txt")));
  EXPECT_EQ(rig.driver.opens(), 0);
  EXPECT_TRUE(rig.writes.empty());
  EXPECT_TRUE(rig.clock.counts.empty());
  EXPECT_TRUE(rig.window.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(RateTest, RateTestRefuses,
                         ::testing::Values(RefusedFile{"Missing", std::nullopt},
                                           RefusedFile{"Empty", ""},
                                           RefusedFile{"NotANumber", "vite\r\n"}),
                         [](const ::testing::TestParamInfo<RefusedFile>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace
