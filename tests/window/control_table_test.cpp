#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/window/window_fixture.h"
#include "window/level_meter.h"

namespace window_test {
namespace {

enum class Kind { kLabel, kCentredLabel, kButton, kTextBox, kMeter };

// The layout as the user sees it, in pixels.
struct Expected {
  const char* name;
  Kind kind;
  const char* caption;
  double points;  // 0: the window's own font, not bold
  bool shown;
  QRect geometry;
};

void PrintTo(const Expected& control, std::ostream* out) { *out << control.name; }

using enum Kind;
const Expected kLayout[] = {
    {"Label16", kCentredLabel, "COMMANDE D'UN DECODEUR DCC", 18, true, {112, 8, 433, 33}},
    {"LevelMeter1", kMeter, "", 0, true, {64, 56, 25, 89}},
    {"Label15", kLabel, "vitesse", 9.75, true, {8, 88, 49, 25}},
    {"Label17", kCentredLabel, "", 9.75, true, {16, 144, 41, 25}},
    {"Label18", kLabel, "Fonction F0", 9.75, true, {152, 80, 81, 17}},
    {"Label19", kLabel, "Fonction F1", 9.75, true, {152, 104, 81, 17}},
    {"Label20", kLabel, "Fonction F2", 9.75, true, {152, 128, 81, 17}},
    {"Label23", kCentredLabel, "OFF", 9.75, true, {248, 80, 33, 17}},
    {"Label24", kLabel, "OFF", 9.75, true, {248, 104, 33, 17}},
    {"Label25", kLabel, "OFF", 9.75, true, {248, 128, 33, 17}},
    {"Label21", kCentredLabel, "adresse de la loco", 9.75, true, {88, 176, 145, 17}},
    {"Label22", kCentredLabel, "", 9.75, true, {248, 176, 33, 17}},
    {"Label1", kLabel, "commandes clavier", 9.75, true, {8, 224, 185, 17}},
    {"Label2", kLabel, "MAV: touche A", 9.75, true, {8, 240, 185, 17}},
    {"Label3", kLabel, "MAR : touche R", 9.75, true, {8, 256, 185, 17}},
    {"Label4", kLabel, "accélération: click gauche", 9.75, true, {8, 272, 185, 17}},
    {"Label5", kLabel, "décélération: click droit", 9.75, true, {8, 288, 185, 17}},
    {"Label6", kLabel, "F0 on/off: touche O", 9.75, true, {8, 304, 185, 17}},
    {"Label7", kLabel, "F1 on/off: touche F1", 9.75, true, {8, 320, 185, 17}},
    {"Label8", kLabel, "F2 on/off: touche F2", 9.75, true, {8, 336, 185, 17}},
    {"Label9", kLabel, "Arrêt: touche Echap", 9.75, true, {8, 352, 185, 17}},
    {"Command16", kButton, "Mode Exploitation", 12, true, {224, 224, 169, 121}},
    {"Command8", kButton, "Entrée de l'adresse loco", 9.75, true, {416, 216, 105, 49}},
    {"Text5", kTextBox, "", 9.75, true, {440, 280, 57, 33}},
    {"Command9", kButton, "Valider", 9.75, true, {416, 320, 105, 33}},
    {"Command1", kButton, "Entrée en Mode Service Programmation de l'adresse loco", 9.75, true,
     {496, 48, 153, 73}},
    {"Label14", kLabel,
     "entrez ci-dessous la nouvelle adresse de la loco puis cliquez sur Programmation", 8.25,
     false, {512, 168, 177, 41}},
    {"Text1", kTextBox, "", 9.75, false, {584, 224, 41, 25}},
    {"Command2", kButton, "Programmation", 8.25, false, {536, 304, 153, 49}},
    {"Command3", kButton, "Test du codeur (débranchez le décodeur)", 9.75, true,
     {688, 32, 97, 81}},
    {"Command6", kButton, "out 888,1", 0, false, {704, 128, 73, 33}},
    {"Command7", kButton, "out 888,0", 0, false, {704, 176, 65, 33}},
    {"Command4", kButton, "test fréquence", 0, false, {704, 232, 73, 33}},
    {"Command5", kButton, "recherche fréquence", 8.25, false, {704, 296, 73, 33}},
};

bool IsKind(QWidget& widget, Kind kind) {
  switch (kind) {
    case kLabel:
    case kCentredLabel: return qobject_cast<QLabel*>(&widget) != nullptr;
    case kButton: return qobject_cast<QPushButton*>(&widget) != nullptr;
    case kTextBox: return qobject_cast<QLineEdit*>(&widget) != nullptr;
    case kMeter: return dynamic_cast<window::LevelMeter*>(&widget) != nullptr;
  }
  return false;
}

class EveryControl : public WindowFixture, public ::testing::WithParamInterface<Expected> {};

TEST_P(EveryControl, HasItsKindCaptionFontPlaceAndVisibility) {
  Open();
  const Expected& expected = GetParam();
  QWidget& control = Control(expected.name);
  EXPECT_TRUE(IsKind(control, expected.kind));
  EXPECT_EQ(Caption(expected.name), QString::fromUtf8(expected.caption));
  EXPECT_EQ(control.geometry(), expected.geometry);
  EXPECT_EQ(control.isVisible(), expected.shown);
  if (expected.points > 0) {
    EXPECT_TRUE(control.font().bold());
    EXPECT_DOUBLE_EQ(control.font().pointSizeF(), expected.points);
  } else if (expected.kind != kMeter) {
    EXPECT_EQ(control.font(), frm->font());
    EXPECT_FALSE(control.font().bold());
  }
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
              expected.kind == kCentredLabel ? Qt::AlignHCenter : Qt::AlignLeft);
    EXPECT_TRUE(label->autoFillBackground());
  }
  if (auto* button = qobject_cast<QPushButton*>(&control)) {
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, EveryControl, ::testing::ValuesIn(kLayout),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowFixture, HasNoControlBeyondTheLayoutButTheStatusBar) {
  Make();
  QStringList names;
  for (QWidget* child : frm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    names << child->objectName();
  }
  QStringList expected{"sbStatusBar"};
  for (const Expected& control : kLayout) expected << control.name;
  names.sort();
  expected.sort();
  EXPECT_EQ(names, expected);
}

TEST_F(WindowFixture, IsTheYellowQuendraWindowWithACyanTitle) {
  Open();
  EXPECT_EQ(frm->objectName(), "frmMain");
  EXPECT_EQ(frm->windowTitle(), "Quendra");
  frm->resize(792, 434);
  const QImage image = frm->grab().toImage();
  EXPECT_EQ(image.pixelColor(300, 400), QColor(255, 255, 0));  // no control there
  EXPECT_EQ(image.pixelColor(114, 10), QColor(0, 255, 255));   // Label16's corner
  const QColor labelColor = image.pixelColor(10, 90);          // Label15's corner
  EXPECT_NE(labelColor, QColor(255, 255, 0));                  // labels are opaque
}

TEST_F(WindowFixture, MovesTheFocusInTheLayoutsOrderSkippingHiddenControls) {
  Open();
  EXPECT_EQ(frm->focusWidget(), &Control("Command16"));
  QStringList order;
  QWidget* widget = &Control("Command4");
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != &Control("Command4"));
  EXPECT_EQ(order, (QStringList{"Command4", "Command6", "Command7", "Command16", "Command1",
                                "Text1", "Command2", "Command3", "Command5", "Command8", "Text5",
                                "Command9"}));
  frm->activateWindow();
  Control("Command16").setFocus();
  QTest::keyClick(&Control("Command16"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &Control("Command1"));
  QTest::keyClick(&Control("Command1"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &Control("Command3"));  // Text1, Command2 hidden
}

}  // namespace
}  // namespace window_test
