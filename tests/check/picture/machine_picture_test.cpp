// SPDX-License-Identifier: GPL-3.0-or-later
// The picture tested for what it shows, not pixel by pixel: its size, the
// verdict in its title and on the title's colour, and a column of stalls
// at each source's phase.

#include "check/picture/machine_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "system/file_error.h"
#include "tests/support/recorded_machines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tick_profile.h"

namespace {

using check::PictureLayout;
using check::Verdict;
using testing_support::AddStalls;
using testing_support::kMs;
using testing_support::kUs;
using testing_support::SharedProfile;

// Two seconds of a 4 ms tick at 1 ms into its period, a 10 ms source at
// 2.5 ms, and stalls that keep no period, spread over the cycle.
track::StallProfile TwoSources() {
  auto profile =
      testing_support::TickProfile(1 * kMs, [](std::int64_t i) { return (20 + 4 * i % 30) * kUs; });
  AddStalls(profile, testing_support::PeriodicStalls(10 * kMs, 2'500 * kUs, [](std::int64_t i) {
              return (30 + i % 25) * kUs;
            }));
  AddStalls(profile, testing_support::PeriodicStalls(
                         3'271 * kUs, 1'700 * kUs,
                         [](std::int64_t i) { return (3 + i % 90) * kUs; }, 600 * 3'271 * kUs));
  return profile;
}

check::MachineReport ReportOf(const track::StallProfile& profile, Verdict verdict) {
  check::MachineReport report;
  report.stalls = check::FigureStalls(profile);
  report.verdict = verdict;
  report.prediction.operationSent = 100;
  report.prediction.operationReceived = 97;
  return report;
}

bool Ink(QRgb pixel) { return qGray(pixel) < 150 && qBlue(pixel) > qRed(pixel) + 40; }

// Dots of ink in each column of the stalls' plot.
std::vector<int> InkByColumn(const QImage& picture, const PictureLayout& layout) {
  std::vector<int> columns;
  for (int x = layout.dots.left() + 1; x < layout.dots.right(); ++x) {
    int ink = 0;
    for (int y = layout.dots.top() + 1; y < layout.dots.bottom(); ++y)
      ink += Ink(picture.pixel(x, y));
    columns.push_back(ink);
  }
  return columns;
}

int Median(std::vector<int> values) {
  std::ranges::nth_element(values, values.begin() + values.size() / 2);
  return values[values.size() / 2];
}

// The ink of the three columns around x.
int InkAround(const QImage& picture, const PictureLayout& layout, int x) {
  const auto columns = InkByColumn(picture, layout);
  int ink = 0;
  for (int dx = -1; dx <= 1; ++dx)
    ink += columns[static_cast<std::size_t>(x + dx - layout.dots.left() - 1)];
  return ink;
}

void ExpectColumnsAtTheSources(const track::StallProfile& profile) {
  const auto report = ReportOf(profile, Verdict::kGood);
  ASSERT_FALSE(report.stalls.sources.empty());
  const PictureLayout layout = check::LayoutFor(report);
  const QImage picture = check::DrawMachinePicture(profile, report);
  const int background = std::max(1, Median(InkByColumn(picture, layout)));
  for (const auto& source : report.stalls.sources) {
    for (std::int64_t phase = source.phase; phase < layout.fold; phase += source.period) {
      EXPECT_GT(InkAround(picture, layout, layout.PhaseX(phase)), 3 * 3 * background)
          << "no column at " << phase / kUs << " µs of the source every " << source.period / kUs
          << " µs";
    }
  }
}

TEST(MachinePicture, IsOfItsSizeWithTheVerdictInTheTitleOnItsColour) {
  const auto profile = TwoSources();
  for (const Verdict verdict : {Verdict::kGood, Verdict::kUsable, Verdict::kInsufficient}) {
    const auto report = ReportOf(profile, verdict);
    const QImage picture = check::DrawMachinePicture(profile, report);
    EXPECT_EQ(picture.size(), QSize(PictureLayout::kWidth, PictureLayout::kHeight));
    const QString word = QString::fromUtf8(std::string(check::VerdictWord(verdict)));
    EXPECT_TRUE(picture.text("Title").contains("« " + word + " »"))
        << picture.text("Title").toStdString();
    const PictureLayout layout = check::LayoutFor(report);
    EXPECT_EQ(QColor(picture.pixel(layout.title.right() - 2, layout.title.top() + 2)),
              check::VerdictColour(verdict));
    // The title's words are written on it.
    int written = 0;
    for (int x = layout.title.left(); x < layout.title.center().x(); ++x)
      written +=
          QColor(picture.pixel(x, layout.title.center().y())) != check::VerdictColour(verdict);
    EXPECT_GT(written, 20) << check::VerdictWord(verdict);
  }
}

TEST(MachinePicture, FoldsThePhasesInTheSourcesCommonPeriod) {
  const auto profile = TwoSources();
  EXPECT_EQ(check::LayoutFor(ReportOf(profile, Verdict::kGood)).fold, 20 * kMs);
  auto tickOnly = profile;
  std::erase_if(tickOnly.stalls,
                [](const track::Stall& stall) { return stall.start % (4 * kMs) != 1 * kMs; });
  EXPECT_EQ(check::LayoutFor(ReportOf(tickOnly, Verdict::kGood)).fold, 4 * kMs);
  EXPECT_EQ(check::LayoutFor(check::MachineReport{}).fold, 20 * kMs);
}

TEST(MachinePicture, ShowsAColumnAtEachSourcesPhase) { ExpectColumnsAtTheSources(TwoSources()); }

TEST(MachinePicture, ShowsTheColumnsOfARecordedMachine) {
  REQUIRE_PROFILE(profile, "idle-hz250.csv");
  ExpectColumnsAtTheSources(*profile);
}

TEST(WritePicture, WritesAPngThatReadsBackWithItsTitle) {
  const testing_support::TempFolder folder;
  const auto profile = TwoSources();
  const QImage picture = check::DrawMachinePicture(profile, ReportOf(profile, Verdict::kUsable));
  check::WritePicture(folder / "p.png", picture);
  QImage back;
  ASSERT_TRUE(back.load(QString::fromStdString((folder / "p.png").string()), "PNG"));
  EXPECT_EQ(back.size(), picture.size());
  EXPECT_TRUE(back.text("Title").contains(QString::fromUtf8("« utilisable »")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WritePicture, RefusesAFolderItCannotWriteInAndLeavesNothing) {
  const testing_support::TempFolder folder;
  const auto profile = TwoSources();
  const QImage picture = check::DrawMachinePicture(profile, ReportOf(profile, Verdict::kGood));
  EXPECT_THAT([&] { check::WritePicture(folder / "missing" / "p.png", picture); },
              testing::ThrowsMessage<sys::FileError>(testing::HasSubstr("p.png")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

}  // namespace
