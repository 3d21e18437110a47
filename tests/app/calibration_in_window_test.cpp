// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration and the rate test as the user starts them, in the real
// window with the program's own operations, on an X server of the test's
// own: what the text area and the message box say can be read here, which
// a test from outside the process cannot do.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <optional>

#include "app/operations.h"
#include "system/number_text.h"
#include "tests/app/end_to_end.h"
#include "tests/support/temp_folder.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"
#include "window/frm_main.h"

namespace app_testing {
namespace {

using testing_support::TempFolder;

void Click(window::FrmMain& window, const char* button) {
  auto* control = qobject_cast<QAbstractButton*>(&window.Control(button));
  ASSERT_NE(control, nullptr) << button;
  ASSERT_TRUE(control->isVisible()) << button;
  control->click();
}

std::vector<std::string> Lines(const window::FrmMain& window) {
  std::vector<std::string> lines;
  for (const QString& line : window.textLines()) lines.push_back(line.toStdString());
  return lines;
}

// "p= 2300" → 2300.
std::optional<double> NumberAfter(const std::string& label, const std::string& line) {
  if (!line.starts_with(label + " ")) return std::nullopt;
  return sys::ParseDecimal(line.substr(label.size() + 1));
}

// A whole calibration at real speed: a minute or more.
TEST(CalibrationInWindow, SetsTheFrequencyStoresTheCountThenTheRateTestPrintsDtAndF) {
  TempFolder folder;
  const testing_support::WorkingDirectory here(folder.path());
  track::TrackPort port(std::make_unique<track::VirtualPort>(),
                        std::make_unique<track::Trace>(folder / "trace.vcd"));
  track::CountedTrackSignal signal(port);
  const store::DataFolder files;
  std::vector<std::string> messages;
  window::FrmMain window(
      port, app::MakeOperations(port, signal, files),
      [&](QWidget&, const QString& message) { messages.push_back(message.toStdString()); });
  window.show();

  Click(window, "Command3");
  Click(window, "Command5");
  EXPECT_EQ(messages, std::vector<std::string>{"Fréquence réglée."});
  const auto lines = Lines(window);
  ASSERT_EQ(lines.size(), 3u);
  const auto stored = NumberAfter("p=", lines[2]);
  ASSERT_TRUE(stored) << lines[2];
  EXPECT_EQ(lines[0], lines[2]);
  EXPECT_TRUE(NumberAfter("f=", lines[1])) << lines[1];
  EXPECT_LE(*NumberAfter("f=", lines[1]), 8700.0);
  EXPECT_EQ(folder.Read("freq.txt"), sys::FormatNumber(*stored) + "\r\n");
  const int afterSearch = SquareWaveCycles(folder.Read("trace.vcd"));
  EXPECT_EQ(afterSearch % 40000, 0) << "whole measurements of 40000 cycles";

  Click(window, "Command4");
  const auto test = Lines(window);
  ASSERT_EQ(test.size(), 2u);
  EXPECT_GT(NumberAfter("dt=", test[0]).value_or(0), 0) << test[0];
  EXPECT_GT(NumberAfter("f=", test[1]).value_or(0), 0) << test[1];
  EXPECT_EQ(SquareWaveCycles(folder.Read("trace.vcd")) - afterSearch, 50000);
  EXPECT_EQ(folder.Read("freq.txt"), sys::FormatNumber(*stored) + "\r\n")
      << "the rate test writes no file";
  EXPECT_EQ(messages.size(), 1u) << "the rate test shows no message";
  EXPECT_EQ(port.last(), 0);
}

}  // namespace
}  // namespace app_testing
