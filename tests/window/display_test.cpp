// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "tests/window/window_fixture.h"
#include "window/level_meter.h"
#include "window/status_bar.h"

namespace window_test {
namespace {

using window::LevelMeter;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The colours in the band of the text area's first line, left of Label16.
bool FirstLineHasInk(window::FrmMain& frm) {
  const QImage image = frm.grab(QRect(0, 0, 100, 14)).toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != QColor(255, 255, 0)) return true;
    }
  }
  return false;
}

TEST_F(WindowFixture, PrintsLinesFromTheTopAndClearsThem) {
  Open();
  EXPECT_FALSE(FirstLineHasInk(*frm));
  frm->services().PrintLine("q1= 2300");
  frm->services().PrintLine("vitesse = 5");
  EXPECT_EQ(frm->textLines(), (QStringList{"q1= 2300", "vitesse = 5"}));
  EXPECT_TRUE(FirstLineHasInk(*frm));  // drawn anew from the lines kept

  frm->services().ClearTextArea();
  EXPECT_TRUE(frm->textLines().isEmpty());
  EXPECT_FALSE(FirstLineHasInk(*frm));
  frm->services().PrintLine("dt= 1.5");
  EXPECT_EQ(frm->textLines(), QStringList{"dt= 1.5"});
}

// An operation holds the window's thread: what it shows must be painted
// inside the call, not when the event loop comes round again.
TEST_F(WindowFixture, PaintsWhatAnOperationShowsAtOnce) {
  Open();
  QCoreApplication::processEvents();
  PaintCounter form(*frm);
  PaintCounter label(Control("Label22"));
  PaintCounter meter(Control("LevelMeter1"));
  frm->services().PrintLine("vitesse = 5");
  EXPECT_GT(form.paints, 0);
  frm->services().ShowAddress(5);
  EXPECT_GT(label.paints, 0);
  frm->services().SetLevel(5);
  EXPECT_GT(meter.paints, 0);
}

// What each call of the operations shows, and where.
struct ShownCase {
  const char* call;
  std::function<void(services::WindowServices&)> make;
  const char* control;
  const char* caption;
};

void PrintTo(const ShownCase& test, std::ostream* out) { *out << test.call; }

class ShowsInItsControl : public WindowFixture, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShowsInItsControl, AndNowhereElse) {
  Open();
  const char* const shownThings[] = {"Label17", "Label22", "Label23", "Label24",
                                     "Label25", "Text1",   "Text5"};
  std::map<std::string, QString> before;
  for (const char* control : shownThings) before[control] = Caption(control);
  GetParam().make(frm->services());
  EXPECT_EQ(Caption(GetParam().control), QString::fromUtf8(GetParam().caption));
  for (const char* other : shownThings) {
    if (std::string_view(other) == GetParam().control) continue;
    EXPECT_EQ(Caption(other), before[other]) << other;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ShowsInItsControl,
    ::testing::Values(
        ShownCase{"ShowDirection", [](auto& w) { w.ShowDirection("MAR"); }, "Label17", "MAR"},
        ShownCase{"ShowFunction0", [](auto& w) { w.ShowFunction(0, "ON"); }, "Label23", "ON"},
        ShownCase{"ShowFunction1", [](auto& w) { w.ShowFunction(1, "ON"); }, "Label24", "ON"},
        ShownCase{"ShowFunction2", [](auto& w) { w.ShowFunction(2, "ON"); }, "Label25", "ON"},
        ShownCase{"ShowAddress", [](auto& w) { w.ShowAddress(-12); }, "Label22", "-12"},
        ShownCase{"FillAddressEntry", [](auto& w) { w.FillAddressEntry(7); }, "Text5", "7"},
        ShownCase{"FillNewAddress", [](auto& w) { w.FillNewAddress(12); }, "Text1", "12"}));

TEST_F(WindowFixture, ReadsTheTwoBoxesApart) {
  Open();
  auto& services = frm->services();
  services.FillAddressEntry(4);
  services.FillNewAddress(9);
  EXPECT_EQ(services.AddressEntryText(), "4");
  EXPECT_EQ(services.NewAddressText(), "9");
}

TEST_F(WindowFixture, ProgrammingControlsTakeThePlaceOfTheirButtonAndGoAgain) {
  Open();
  auto& services = frm->services();
  services.ShowProgrammingControls();
  for (const char* control : {"Label14", "Text1", "Command2"}) {
    EXPECT_TRUE(Shown(control)) << control;
  }
  EXPECT_FALSE(Shown("Command1"));
  services.HideProgrammingControls();
  for (const char* control : {"Label14", "Text1", "Command2", "Command1"}) {
    EXPECT_FALSE(Shown(control)) << control;
  }
  EXPECT_TRUE(Shown("Command8"));
}

TEST_F(WindowFixture, ClosingTheAddressEntryHidesItsThreeControlsOnly) {
  Open();
  frm->services().CloseAddressEntry();
  for (const char* control : {"Command8", "Text5", "Command9"}) {
    EXPECT_FALSE(Shown(control)) << control;
  }
  EXPECT_TRUE(Shown("Command1"));
  EXPECT_TRUE(Shown("Command16"));
}

TEST_F(WindowFixture, LevelMeterStartsAtZeroAndStaysWithinItsRange) {
  Open();
  EXPECT_EQ(frm->levelMeter().level(), 0);
  frm->services().SetLevel(40);
  EXPECT_EQ(frm->levelMeter().level(), 28);
  frm->services().SetLevel(-3);
  EXPECT_EQ(frm->levelMeter().level(), 0);
}

// A speed step lights as many segments as it counts, on a scale of 28 that
// turns green at the 14th and red at the 25th.
TEST(LevelMeter, ShowsEachSpeedStepAsThatManyLitSegments) {
  struct Shown {
    int speedStep;
    QColor top;  // of the highest lit segment
  };
  const QColor blue(0, 128, 255), green(0, 255, 0), red(255, 0, 0);
  LevelMeter meter;
  meter.resize(25, 89);
  for (const Shown shown : {Shown{1, blue}, Shown{13, blue}, Shown{14, green}, Shown{24, green},
                            Shown{25, red}, Shown{28, red}}) {
    meter.setLevel(shown.speedStep);
    const QImage image = meter.grab().toImage();
    int lit = 0;
    QColor top;
    for (int step = 1; step <= 28; ++step) {
      const QColor colour = image.pixelColor(meter.StepRect(step).center());
      if (colour == QColor(LevelMeter::kUnlitColor)) continue;
      ++lit;
      top = colour;
    }
    EXPECT_EQ(lit, shown.speedStep);
    EXPECT_EQ(top, shown.top) << "speed step " << shown.speedStep;
  }
}

TEST(LevelMeter, LightsTheStepsUpToTheLevelInTheirColours) {
  LevelMeter meter;
  meter.resize(25, 89);
  meter.setLevel(26);
  const QImage image = meter.grab().toImage();
  auto colourOf = [&](int step) { return image.pixelColor(meter.StepRect(step).center()); };
  EXPECT_EQ(colourOf(1), QColor(LevelMeter::kLowColor));
  EXPECT_EQ(colourOf(13), QColor(LevelMeter::kLowColor));
  EXPECT_EQ(colourOf(14), QColor(0, 255, 0));
  EXPECT_EQ(colourOf(24), QColor(0, 255, 0));
  EXPECT_EQ(colourOf(25), QColor(LevelMeter::kHighColor));
  EXPECT_EQ(colourOf(26), QColor(LevelMeter::kHighColor));
  EXPECT_EQ(colourOf(27), QColor(LevelMeter::kUnlitColor));
  EXPECT_EQ(colourOf(28), QColor(LevelMeter::kUnlitColor));
  // The steps fill the meter from the bottom, each above the last.
  for (int step = 2; step <= LevelMeter::kMaxLevel; ++step) {
    EXPECT_LT(meter.StepRect(step).bottom(), meter.StepRect(step - 1).top()) << step;
  }
  EXPECT_GE(meter.StepRect(LevelMeter::kMaxLevel).top(), 0);
  EXPECT_LT(meter.StepRect(1).bottom(), meter.height());
}

class StatusBarAtSize : public WindowFixture, public ::testing::WithParamInterface<QSize> {};

TEST_P(StatusBarAtSize, IsDockedAlongTheBottomAtFullWidth) {
  Open();
  const QRect placed = Control("Command3").geometry();
  const QSize size = GetParam();
  frm->resize(size);
  window::StatusBar& bar = frm->statusBar();
  EXPECT_EQ(bar.geometry(), QRect(0, size.height() - 18, size.width(), 18));
  QCoreApplication::sendPostedEvents();  // lets the bar lay out its panels
  for (int i = 0; i < window::StatusBar::kPanels; ++i) {
    EXPECT_GE(bar.panel(i).width(), 96) << i;
  }
  EXPECT_GE(bar.panel(0).width(), size.width() - bar.panel(1).width() - bar.panel(2).width() - 8);
  // Everything else keeps its place.
  EXPECT_EQ(Control("Command3").geometry(), placed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StatusBarAtSize,
                         ::testing::Values(QSize(433, 433), QSize(792, 452), QSize(1200, 700)));

TEST_F(WindowFixture, StatusBarShowsStateDateAndTime) {
  const QDateTime before = QDateTime::currentDateTime();
  Open();
  const QDateTime after = QDateTime::currentDateTime();
  window::StatusBar& bar = frm->statusBar();
  EXPECT_EQ(bar.panel(0).text(), "État");
  const QLocale system = QLocale::system();
  EXPECT_TRUE(bar.panel(1).text() == system.toString(before.date(), QLocale::ShortFormat) ||
              bar.panel(1).text() == system.toString(after.date(), QLocale::ShortFormat));
  EXPECT_TRUE(bar.panel(2).text() == before.toString("HH:mm") ||
              bar.panel(2).text() == after.toString("HH:mm"));
}

}  // namespace
}  // namespace window_test
