// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "services/window_services.h"
#include "track/port/track_port.h"
#include "window/form_services.h"
#include "window/message_box.h"
#include "window/operation_guard.h"
#include "window/text_area.h"

namespace window {

class LevelMeter;
class StatusBar;

// The program's one window, frmMain: a yellow form with its controls where
// the layout puts them (no layout manager; only the status bar follows a
// resize), the text area drawn on its background, and its placement kept
// between runs.
//
// The window builds its controls and forwards clicks; it knows no operation
// and no data file. What each button does comes in as a callback, and every
// click runs through the guard, which turns a failure into a message box and
// leaves the window idle again.
using Operation = std::function<void(services::WindowServices&)>;

// An empty operation leaves its button doing nothing.
struct Operations {
  // Runs that may power the track: each ends with the lines at 0 or where
  // the test buttons had left them.
  Operation operationMode;
  Operation addressProgramming;
  Operation calibration;
  Operation rateTest;
  // Single steps: the address entry, and the test levels, which stay on
  // the lines as the user asked for them.
  Operation addressLoad;
  Operation addressValidation;
  Operation programmingEntry;
  Operation testLevelHigh;
  Operation testLevelLow;
  // Command1, after it has opened the programming controls: reads the
  // address the decoder holds. Only with a current sensor.
  Operation decoderAddress;
  // What the locomotive on the virtual track does, shown in the status bar's
  // first panel at the end of every operation. Only with the virtual port.
  std::function<std::string()> virtualLocomotive;
};

class FrmMain final : public QWidget {
  Q_OBJECT

 public:
  // Reads the placement from the settings and puts the window there; shows
  // nothing and touches neither the port nor the data files.
  FrmMain(track::TrackPort& port, Operations operations,
          MessageBoxShower showMessage = ShowModalMessage);
  ~FrmMain() override;

  // A control by its name; throws for a name the window does not have.
  QWidget& Control(std::string_view name) const;
  LevelMeter& levelMeter() const { return *levelMeter_; }
  StatusBar& statusBar() const { return *statusBar_; }
  services::WindowServices& services() { return services_; }

  // The text area, painted at once.
  void ClearTextArea();
  void PrintLine(const QString& line);
  const QStringList& textLines() const { return textArea_.lines(); }

  void ShowMessage(const QString& message);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void SetTabOrder();
  void ConnectButtons();
  void PlaceStatusBar();
  void FitFrame();

  void RunStep(const Operation& step);
  void RunOperation(const Operation& operation);
  void ShowTestButtons();
  void RunProgrammingEntry(const Operation& entry);
  void ShowVirtualLocomotive();

  track::TrackPort& port_;
  Operations operations_;
  MessageBoxShower showMessage_;
  FormServices services_;
  OperationGuard guard_;
  TextArea textArea_;
  LevelMeter* levelMeter_ = nullptr;
  StatusBar* statusBar_ = nullptr;
  QRect outer_;               // the outer rectangle asked for at start
  QString placementProblem_;  // told the user once the window is shown
  bool shownOnce_ = false;
  bool frameFitted_ = false;
};

}  // namespace window
