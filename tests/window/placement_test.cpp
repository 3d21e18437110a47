// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "tests/window/window_fixture.h"

namespace window_test {
namespace {

// The offscreen platform puts no frame around a window, so the outer
// rectangle is the window's own.

TEST_F(WindowFixture, OpensAtTheDefaultPlacementWhenNothingIsStored) {
  Make();
  ShowAsPlaced();
  EXPECT_EQ(frm->frameGeometry(), QRect(67, 67, 433, 433));  // 1000 and 6500 twips
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowFixture, OpensWhereItWasStoredBeforeItIsShown) {
  Store("MainLeft", "1500");
  Store("MainTop", "3000");
  Store("MainWidth", "12000");
  Store("MainHeight", "7200.6");  // read as a number with a fraction
  Make();
  EXPECT_EQ(frm->frameGeometry(), QRect(100, 200, 800, 480));
}

TEST_F(WindowFixture, StoresItsOuterRectangleOnClose) {
  Open();
  frm->move(40, 60);
  frm->resize(792, 452);
  const QRect outer = frm->frameGeometry();  // the frame around 792 by 452
  ASSERT_EQ(outer.topLeft(), QPoint(40, 60));
  frm->close();
  EXPECT_EQ(Stored("MainLeft"), "600");
  EXPECT_EQ(Stored("MainTop"), "900");
  EXPECT_EQ(Stored("MainWidth"), QString::number(outer.width() * 15));
  EXPECT_EQ(Stored("MainHeight"), QString::number(outer.height() * 15));

  frm.reset();
  Make();
  ShowAsPlaced();
  QCoreApplication::processEvents();
  EXPECT_EQ(frm->frameGeometry(), outer);
}

TEST_F(WindowFixture, ClosingWhileMinimisedStoresNothing) {
  Store("MainLeft", "1500");
  Store("MainTop", "1500");
  Store("MainWidth", "9000");
  Store("MainHeight", "6000");
  Open();
  frm->setGeometry(10, 10, 300, 300);
  frm->showMinimized();
  ASSERT_TRUE(frm->isMinimized());
  frm->close();
  EXPECT_EQ(Stored("MainLeft"), "1500");
  EXPECT_EQ(Stored("MainWidth"), "9000");
}

TEST_F(WindowFixture, AStoredValueThatIsNoNumberFallsBackToItsDefaultAndIsTold) {
  Store("MainLeft", "1500");
  Store("MainTop", "1500");
  Store("MainWidth", "large");
  Store("MainHeight", "6000");
  Make();
  EXPECT_TRUE(messages.empty());  // told once the window is up, not before
  ShowAsPlaced();
  EXPECT_EQ(frm->frameGeometry(), QRect(100, 100, 433, 400));
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("MainWidth = « large »"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("6500"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("Quendra.conf"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[0].find("MainLeft"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace window_test
