// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cerrno>
#include <stdexcept>

#include "tests/window/window_fixture.h"
#include "track/port/port_error.h"
#include "track/trace/trace.h"

namespace window_test {
namespace {

using Writes = std::vector<std::uint8_t>;

const char* const kTestButtons[] = {"Command4", "Command5", "Command6", "Command7"};

TEST_F(WindowFixture, StartsWithoutTouchingThePortOrTheDataFiles) {
  Open();
  QCoreApplication::processEvents();
  EXPECT_EQ(driver->opens(), 0);
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(WindowFixture, TestOfTheCoderShowsTheTestButtonsOnce) {
  Open();
  Click("Command3");
  for (const char* button : kTestButtons) EXPECT_TRUE(Shown(button)) << button;
  Click("Command3");
  for (const char* button : kTestButtons) EXPECT_TRUE(Shown(button)) << button;
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowFixture, TestButtonsAreHiddenUntilShownAndWriteOneAndZero) {
  Open();
  Click("Command6");  // hidden: nothing there to click
  EXPECT_TRUE(writes.empty());
  Click("Command3");
  Click("Command6");
  EXPECT_EQ(writes, Writes{1});
  Click("Command7");
  EXPECT_EQ(writes, (Writes{1, 0}));
  Click("Command6");
  EXPECT_EQ(writes, (Writes{1, 0, 1}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowFixture, APortThatCannotBeOpenedIsToldAndTheWindowGoesOn) {
  driver->FailOpenWith(EACCES);
  Open();
  Click("Command3");
  Click("Command6");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "ouverture refusée pour l'essai");
  driver->FailOpenWith(0);
  Click("Command6");
  EXPECT_EQ(writes, Writes{1});
  EXPECT_EQ(messages.size(), 1u);
}

struct OperationButton {
  const char* button;
  window::Operation window::Operations::*operation;
};

void PrintTo(const OperationButton& test, std::ostream* out) { *out << test.button; }

class OperationButtons : public WindowFixture,
                         public ::testing::WithParamInterface<OperationButton> {};

TEST_P(OperationButtons, RunTheirOperationOnTheWindow) {
  window::Operations operations;
  int runs = 0;
  operations.*GetParam().operation = [&](services::WindowServices& window) {
    ++runs;
    window.PrintLine(GetParam().button);
  };
  Open(operations);
  Click("Command3");
  Control("Command2").show();
  Click(GetParam().button);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(frm->textLines(), QStringList{GetParam().button});
  EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, OperationButtons,
    ::testing::Values(OperationButton{"Command16", &window::Operations::operationMode},
                      OperationButton{"Command2", &window::Operations::addressProgramming},
                      OperationButton{"Command5", &window::Operations::calibration},
                      OperationButton{"Command4", &window::Operations::rateTest},
                      OperationButton{"Command8", &window::Operations::addressLoad},
                      OperationButton{"Command9", &window::Operations::addressValidation},
                      OperationButton{"Command1", &window::Operations::programmingEntry},
                      OperationButton{"Command6", &window::Operations::testLevelHigh},
                      OperationButton{"Command7", &window::Operations::testLevelLow}),
    [](const auto& test) { return std::string(test.param.button); });

TEST_F(WindowFixture, AButtonWithoutItsOperationYetDoesNothing) {
  Open(window::Operations{});
  Click("Command16");
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(frm->textLines().isEmpty());
}

TEST_F(WindowFixture, AFailingOperationCutsTheTrackAndShowsWhy) {
  window::Operations operations;
  operations.operationMode = [&](services::WindowServices&) {
    port->WriteLines(2);
    port->WriteLines(3);
    throw std::runtime_error("Le fichier « freq.txt » est illisible.");
  };
  Open(operations);
  Click("Command16");
  EXPECT_EQ(writes, (Writes{2, 3, 0}));
  EXPECT_EQ(messages, std::vector<std::string>{"Le fichier « freq.txt » est illisible."});
  // Idle again: the next click is handled.
  Click("Command3");
  EXPECT_TRUE(Shown("Command6"));
}

TEST_F(WindowFixture, AFailureLeavesTheTestLevelTheUserSet) {
  window::Operations operations = ProgramOperations();
  operations.operationMode = [](services::WindowServices&) { throw std::runtime_error("panne"); };
  Open(operations);
  Click("Command3");
  Click("Command6");
  Click("Command16");
  EXPECT_EQ(writes, Writes{1});
  EXPECT_EQ(messages, std::vector<std::string>{"panne"});
}

TEST_F(WindowFixture, AFailureOfAnotherKindIsToldToo) {
  window::Operations operations;
  operations.operationMode = [](services::WindowServices&) { throw 42; };
  Open(operations);
  Click("Command16");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("raison inconnue"), std::string::npos);
}

// A port whose writes fail once it is broken, as a cable pulled out would.
class BreakingPort final : public track::Port {
 public:
  void Open() override {}
  void Write(std::uint8_t) override {
    if (broken) throw track::PortError("essai", EIO, "Impossible d'écrire sur le port d'essai.");
  }
  void WriteFromTrap(std::uint8_t) noexcept override {}
  std::uint8_t ReadStatus() override { return track::kIdleStatus; }
  void Close() override {}
  std::string Name() const override { return "le port d'essai"; }
  bool broken = false;
};

TEST_F(WindowFixture, ACutThatFailsTooIsToldWithTheFailure) {
  auto breaking = std::make_unique<BreakingPort>();
  BreakingPort& driverThatBreaks = *breaking;
  port = std::make_unique<track::TrackPort>(std::move(breaking));
  window::Operations operations;
  operations.operationMode = [&](services::WindowServices&) {
    port->WriteLines(3);
    driverThatBreaks.broken = true;
    throw std::runtime_error("panne");
  };
  Open(operations);
  Click("Command16");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("panne\n\n", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("n'a pas pu être coupé : Impossible d'écrire sur le port d'essai."),
            std::string::npos)
      << messages[0];
  driverThatBreaks.broken = false;
}

TEST_F(WindowFixture, TheTraceIsWrittenOutAtTheEndOfEveryOperation) {
  const auto traceFile = folder / "trace.vcd";
  port =
      std::make_unique<track::TrackPort>(std::make_unique<testing_support::RecordingPort>(writes),
                                         std::make_unique<track::Trace>(traceFile));
  window::Operations operations;
  operations.operationMode = [&](services::WindowServices&) {
    port->WriteLines(2);
    port->WriteLines(3);
    port->WriteLines(0);
  };
  Open(operations);
  const std::string header = folder.Read("trace.vcd");
  Click("Command16");
  // The first write, value 2, at time 0, and more after it.
  EXPECT_EQ(folder.Read("trace.vcd").rfind(header + "#0\n0!\n1\"\n#", 0), 0u);
}

// A click given while an operation held the thread waits in the queue; it
// must not press its button once the operation is over.
void QueueClick(QWidget& button) {
  const QPointF middle = QRectF(button.rect()).center();
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        &button, new QMouseEvent(type, middle, button.mapToGlobal(middle), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
  }
}

TEST_F(WindowFixture, ClicksQueuedDuringAnOperationAreDropped) {
  window::Operations operations;
  operations.operationMode = [&](services::WindowServices&) { QueueClick(Control("Command3")); };
  Open(operations);
  Click("Command16");
  QCoreApplication::processEvents();
  EXPECT_FALSE(Shown("Command6"));

  // The same click queued while the window is idle presses the button.
  QueueClick(Control("Command3"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Shown("Command6"));
}

}  // namespace
}  // namespace window_test
