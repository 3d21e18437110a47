// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/frm_main.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "system/system_error.h"
#include "window/control_factory.h"
#include "window/control_table.h"
#include "window/fonts.h"
#include "window/level_meter.h"
#include "window/placement.h"
#include "window/status_bar.h"

namespace window {
namespace {

const QColor kBackground(255, 255, 0);

QSettings PlacementSettings() {
  return QSettings(QStringLiteral("Quendra"), QStringLiteral("Quendra"));
}

}  // namespace

FrmMain::FrmMain(track::TrackPort& port, Operations operations, MessageBoxShower showMessage)
    : port_(port),
      operations_(std::move(operations)),
      showMessage_(std::move(showMessage)),
      services_(*this),
      guard_(port, [this](const QString& message) { ShowMessage(message); }),
      textArea_(WindowFont()) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quendra"));
  setFont(WindowFont());
  BuildControls();
  SetTabOrder();
  ConnectButtons();

  QSettings settings = PlacementSettings();
  const Placement placement = ReadPlacement(settings);
  outer_ = placement.outer;
  placementProblem_ = placement.problem;
  move(outer_.topLeft());
  resize(outer_.size());
  PlaceStatusBar();
}

FrmMain::~FrmMain() = default;

void FrmMain::BuildControls() {
  for (const ControlRow& row : ControlTable()) {
    QWidget* control = MakeControl(row, *this);
    if (row.kind == ControlKind::kLevelMeter) levelMeter_ = static_cast<LevelMeter*>(control);
  }
  statusBar_ = new StatusBar(this);
  statusBar_->setObjectName(QStringLiteral("sbStatusBar"));
}

void FrmMain::SetTabOrder() {
  const auto order = TabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) {
    setTabOrder(&Control(order[i - 1]), &Control(order[i]));
  }
  for (const char* name : order) {
    QWidget& control = Control(name);
    if (!control.isHidden()) {
      control.setFocus();
      break;
    }
  }
}

void FrmMain::ConnectButtons() {
  using Runner = void (FrmMain::*)(const Operation&);
  struct Click {
    const char* button;
    Operation Operations::*operation;
    Runner run;
  };
  const Click clicks[] = {
      {"Command16", &Operations::operationMode, &FrmMain::RunOperation},
      {"Command2", &Operations::addressProgramming, &FrmMain::RunOperation},
      {"Command5", &Operations::calibration, &FrmMain::RunOperation},
      {"Command4", &Operations::rateTest, &FrmMain::RunOperation},
      {"Command8", &Operations::addressLoad, &FrmMain::RunStep},
      {"Command9", &Operations::addressValidation, &FrmMain::RunStep},
      {"Command1", &Operations::programmingEntry, &FrmMain::RunProgrammingEntry},
      {"Command6", &Operations::testLevelHigh, &FrmMain::RunStep},
      {"Command7", &Operations::testLevelLow, &FrmMain::RunStep},
  };
  for (const auto& [button, operation, run] : clicks) {
    connect(static_cast<QPushButton*>(&Control(button)), &QPushButton::clicked, this,
            [this, operation, run] { (this->*run)(operations_.*operation); });
  }
  connect(static_cast<QPushButton*>(&Control("Command3")), &QPushButton::clicked, this,
          &FrmMain::ShowTestButtons);
}

QWidget& FrmMain::Control(std::string_view name) const {
  const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  auto* control = findChild<QWidget*>(key, Qt::FindDirectChildrenOnly);
  if (control == nullptr) {
    throw sys::SystemError("La fenêtre n'a pas de contrôle « " + std::string(name) + " ».");
  }
  return *control;
}

void FrmMain::ClearTextArea() { repaint(textArea_.Clear()); }

void FrmMain::PrintLine(const QString& line) { repaint(textArea_.Add(line)); }

void FrmMain::ShowMessage(const QString& message) { showMessage_(*this, message); }

void FrmMain::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), kBackground);
  textArea_.Paint(painter, event->rect());
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceStatusBar();
}

void FrmMain::PlaceStatusBar() {
  const int height = Pixels(kStatusBarHeight);
  statusBar_->setGeometry(0, this->height() - height, width(), height);
}

void FrmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitFrame();
}

// The stored size is the outer one, frame included, but a window can only be
// given the size of its inside, and its frame is known only once a window
// manager has put one around it: the inside is made smaller then, once.
void FrmMain::FitFrame() {
  if (frameFitted_ || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.isNull()) return;
  frameFitted_ = true;
  resize(outer_.size() - frame);
}

void FrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  QTimer::singleShot(0, this, [this] {
    FitFrame();
    if (!placementProblem_.isEmpty()) ShowMessage(placementProblem_);
  });
}

void FrmMain::closeEvent(QCloseEvent* event) {
  if (!isMinimized()) {
    QSettings settings = PlacementSettings();
    WritePlacement(settings, frameGeometry());
  }
  event->accept();
}

void FrmMain::RunStep(const Operation& step) {
  if (!step) return;
  guard_.Run([&] { step(services_); });
}

void FrmMain::RunOperation(const Operation& operation) {
  if (!operation) return;
  const track::TrackPort::OperationRunning running(port_);
  guard_.Run([&] { operation(services_); });
  ShowVirtualLocomotive();
}

// The decoder is read only once the stored address is in Text1: a
// loco1.txt that cannot be read stops the click before the track is powered.
void FrmMain::RunProgrammingEntry(const Operation& entry) {
  if (!entry) return;
  const track::TrackPort::OperationRunning running(port_);
  guard_.Run([&] {
    entry(services_);
    if (operations_.decoderAddress) operations_.decoderAddress(services_);
  });
  ShowVirtualLocomotive();
}

void FrmMain::ShowVirtualLocomotive() {
  if (!operations_.virtualLocomotive) return;
  statusBar_->panel(0).setText(QString::fromStdString(operations_.virtualLocomotive()));
}

void FrmMain::ShowTestButtons() {
  for (const char* name : {"Command4", "Command5", "Command6", "Command7"}) Control(name).show();
}

}  // namespace window
