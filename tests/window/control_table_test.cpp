// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/control_table.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>
#include <string>
#include <utility>

#include "tests/window/window_fixture.h"
#include "window/level_meter.h"
#include "window/status_bar.h"

namespace window {
void PrintTo(const ControlRow& row, std::ostream* out) { *out << row.name; }
}  // namespace window

namespace window_test {
namespace {

using window::ControlKind;
using window::ControlRow;
using window::ControlTable;
using window::Pixels;

const QColor kCyan(0, 255, 255);

QRect DesignedRect(const ControlRow& row) {
  return {Pixels(row.left), Pixels(row.top), Pixels(row.width), Pixels(row.height)};
}

bool IsKind(QWidget& widget, ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel: return qobject_cast<QLabel*>(&widget) != nullptr;
    case ControlKind::kButton: return qobject_cast<QPushButton*>(&widget) != nullptr;
    case ControlKind::kTextBox: return qobject_cast<QLineEdit*>(&widget) != nullptr;
    case ControlKind::kLevelMeter: return dynamic_cast<window::LevelMeter*>(&widget) != nullptr;
  }
  return false;
}

// The window as built, control by control, against its one table.
class EveryControl : public WindowFixture, public ::testing::WithParamInterface<ControlRow> {};

TEST_P(EveryControl, IsBuiltAsItsRowSays) {
  Open();
  const ControlRow& row = GetParam();
  QWidget& control = Control(row.name);
  EXPECT_TRUE(IsKind(control, row.kind));
  EXPECT_EQ(Caption(row.name), QString::fromUtf8(row.caption));
  EXPECT_EQ(control.geometry(), DesignedRect(row));
  EXPECT_EQ(control.isVisible(), row.shownAtStart);
  if (row.font.points > 0) {
    EXPECT_EQ(control.font().bold(), row.font.bold);
    EXPECT_DOUBLE_EQ(control.font().pointSizeF(), row.font.points);
  } else if (row.kind != ControlKind::kLevelMeter) {
    EXPECT_EQ(control.font(), frm->font());
    EXPECT_FALSE(control.font().bold());
  }
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
              row.alignment == window::Alignment::kCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window) == kCyan,
              row.background == window::Background::kCyan);
  }
  if (auto* button = qobject_cast<QPushButton*>(&control)) {
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, EveryControl, ::testing::ValuesIn(ControlTable()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ControlTable, PlacesEveryControlOnWholePixels) {
  for (const ControlRow& row : ControlTable()) {
    for (const int twips : {row.left, row.top, row.width, row.height}) {
      EXPECT_EQ(twips % window::kTwipsPerPixel, 0) << row.name << ": " << twips;
    }
  }
}

TEST_F(WindowFixture, HasNoControlBeyondItsTableButTheStatusBar) {
  Make();
  QStringList names;
  for (QWidget* child : frm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    names << child->objectName();
  }
  QStringList expected{"sbStatusBar"};
  for (const ControlRow& row : ControlTable()) expected << row.name;
  names.sort();
  expected.sort();
  EXPECT_EQ(names, expected);
}

// Hidden controls count too: the address programming and the encoder test
// show theirs beside the controls already there.
TEST_F(WindowFixture, KeepsEveryControlInsideTheClientAreaAboveTheStatusBar) {
  Open();
  ASSERT_EQ(frm->size(), QSize(Pixels(window::kClientWidth), Pixels(window::kClientHeight)));
  const QRect free(0, 0, frm->width(), frm->statusBar().geometry().top());
  for (const ControlRow& row : ControlTable()) {
    EXPECT_TRUE(free.contains(Control(row.name).geometry())) << row.name;
  }
}

// The keyboard commands are a column of labels 17 pixels high set 16 apart,
// as lines of one text: each label's last row lies under the next one's
// first. No other two controls share a pixel.
bool StackedLines(const std::string& upper, const std::string& lower) {
  const std::set<std::pair<std::string, std::string>> kStacked{
      {"Label1", "Label2"}, {"Label2", "Label3"}, {"Label3", "Label4"}, {"Label4", "Label5"},
      {"Label5", "Label6"}, {"Label6", "Label7"}, {"Label7", "Label8"}, {"Label8", "Label9"}};
  return kStacked.contains({upper, lower});
}

TEST_F(WindowFixture, OverlapsNoControlWithAnotherButTheStackedCommandLines) {
  Open();
  const auto table = ControlTable();
  for (auto first = table.begin(); first != table.end(); ++first) {
    for (auto second = first + 1; second != table.end(); ++second) {
      const QRect shared = Control(first->name).geometry() & Control(second->name).geometry();
      if (shared.isEmpty()) continue;
      EXPECT_TRUE(StackedLines(first->name, second->name))
          << first->name << " overlaps " << second->name;
      EXPECT_EQ(shared.height(), 1) << first->name << " and " << second->name;
    }
  }
}

TEST_F(WindowFixture, IsTheYellowQuendraWindowWithACyanTitle) {
  Open();
  EXPECT_EQ(frm->objectName(), "frmMain");
  EXPECT_EQ(frm->windowTitle(), "Quendra");
  frm->resize(792, 434);
  const QImage image = frm->grab().toImage();
  EXPECT_EQ(image.pixelColor(300, 400), QColor(255, 255, 0));  // no control there
  EXPECT_EQ(image.pixelColor(114, 10), kCyan);                 // Label16's corner
  const QColor labelColor = image.pixelColor(10, 90);          // Label15's corner
  EXPECT_NE(labelColor, QColor(255, 255, 0));                  // labels are opaque
}

TEST(TabOrder, HoldsEveryButtonAndTextBoxOnce) {
  std::multiset<std::string> inOrder(window::TabOrder().begin(), window::TabOrder().end());
  std::multiset<std::string> focusable;
  for (const ControlRow& row : ControlTable()) {
    if (row.kind == ControlKind::kButton || row.kind == ControlKind::kTextBox) {
      focusable.insert(row.name);
    }
  }
  EXPECT_EQ(inOrder, focusable);
}

TEST_F(WindowFixture, MovesTheFocusInTheTabOrderSkippingHiddenControls) {
  Open();
  EXPECT_EQ(frm->focusWidget(), &Control("Command16"));
  QStringList chain;
  QWidget* first = &Control(window::TabOrder().front());
  QWidget* widget = first;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != first);
  QStringList order;
  for (const char* name : window::TabOrder()) order << name;
  EXPECT_EQ(chain, order);
  frm->activateWindow();
  Control("Command16").setFocus();
  QTest::keyClick(&Control("Command16"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &Control("Command1"));
  QTest::keyClick(&Control("Command1"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &Control("Command3"));  // Text1, Command2 hidden
}

}  // namespace
}  // namespace window_test
