#include "window/frm_main.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <stdexcept>
#include <string>

#include "store/data_files.h"
#include "window/address_clicks.h"
#include "window/control_factory.h"
#include "window/control_table.h"
#include "window/fonts.h"
#include "window/level_meter.h"
#include "window/placement.h"
#include "window/status_bar.h"

namespace window {
namespace {

const QColor kBackground(255, 255, 0);

QSettings PlacementSettings() { return QSettings(QStringLiteral("Quendra"), QStringLiteral("Quendra")); }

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
  using Click = void (FrmMain::*)();
  const std::pair<const char*, Click> clicks[] = {
      {"Command16", &FrmMain::RunOperationMode},  {"Command2", &FrmMain::RunAddressProgramming},
      {"Command5", &FrmMain::RunCalibration},     {"Command4", &FrmMain::RunRateTest},
      {"Command3", &FrmMain::ShowTestButtons},    {"Command6", &FrmMain::WriteTestLevelHigh},
      {"Command7", &FrmMain::WriteTestLevelLow},  {"Command8", &FrmMain::RunAddressLoad},
      {"Command9", &FrmMain::RunAddressValidation}, {"Command1", &FrmMain::RunProgrammingEntry},
  };
  for (const auto& [name, click] : clicks) {
    connect(static_cast<QPushButton*>(&Control(name)), &QPushButton::clicked, this, click);
  }
}

QWidget& FrmMain::Control(std::string_view name) const {
  const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  auto* control = findChild<QWidget*>(key, Qt::FindDirectChildrenOnly);
  if (control == nullptr) {
    throw std::invalid_argument("La fenêtre n'a pas de contrôle « " + std::string(name) + " ».");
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

void FrmMain::RunGuarded(const std::function<void()>& action) { guard_.Run(action); }

void FrmMain::RunOperation(const Operation& operation) {
  if (!operation) return;
  const track::TrackPort::OperationRunning running(port_);
  RunGuarded([&] { operation(services_); });
  ShowVirtualLocomotive();
}

void FrmMain::ShowVirtualLocomotive() {
  if (!operations_.virtualLocomotive) return;
  statusBar_->panel(0).setText(QString::fromStdString(operations_.virtualLocomotive()));
}

void FrmMain::RunOperationMode() { RunOperation(operations_.operationMode); }
void FrmMain::RunAddressProgramming() { RunOperation(operations_.addressProgramming); }
void FrmMain::RunCalibration() { RunOperation(operations_.calibration); }
void FrmMain::RunRateTest() { RunOperation(operations_.rateTest); }

void FrmMain::ShowTestButtons() {
  for (const char* name : {"Command4", "Command5", "Command6", "Command7"}) Control(name).show();
}

void FrmMain::WriteTestLevelHigh() { RunGuarded([this] { port_.WriteLines(1); }); }
void FrmMain::WriteTestLevelLow() { RunGuarded([this] { port_.WriteLines(0); }); }

void FrmMain::RunAddressLoad() {
  RunGuarded([this] { LoadAddressForEntry(services_, store::DataFolder()); });
}

void FrmMain::RunAddressValidation() {
  RunGuarded([this] { ValidateAddressEntry(services_, store::DataFolder()); });
}

// The decoder is read only once the stored address is in Text1: a
// loco1.txt that cannot be read stops the click before the track is powered.
void FrmMain::RunProgrammingEntry() {
  const track::TrackPort::OperationRunning running(port_);
  RunGuarded([this] {
    OpenAddressProgramming(services_, store::DataFolder());
    if (operations_.decoderAddress) operations_.decoderAddress(services_);
  });
  ShowVirtualLocomotive();
}

}  // namespace window
