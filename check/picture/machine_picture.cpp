// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/picture/machine_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "check/picture/picture_scale.h"
#include "check/report_text.h"
#include "system/file_access.h"
#include "system/french_numbers.h"
#include "track/decode/bit_rules.h"
#include "track/decode/timing_stats.h"

namespace check {
namespace {

using track::decode::BitRules;
using track::decode::TimingStats;

constexpr std::int64_t kPsPerNs = 1'000;
constexpr int kHistogramRows = 72;

const QColor kBackground(255, 255, 255);
const QColor kGrid(225, 225, 225);
const QColor kInk(40, 40, 40);
const QColor kDot(20, 60, 160, 110);
const QColor kBar(20, 60, 160);
const QColor kDecoderWindow(250, 170, 60, 150);
const QColor kSignalWindow(90, 180, 90, 190);

QFont Font(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies({"DejaVu Sans", "Liberation Sans", "Arial", "Helvetica"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A one half's windows, as the length axis shows them.
struct Window {
  std::int64_t from = 0;  // ns
  std::int64_t to = 0;
  QColor colour;
  std::string_view name;
};

std::array<Window, 2> OneHalfWindows() {
  return {{{BitRules::kOneHalfMin / kPsPerNs, BitRules::kOneHalfMax / kPsPerNs, kDecoderWindow,
            "demi-bit 1 pour un décodeur : 52 à 64 µs"},
           {TimingStats::kStationOneMin / kPsPerNs, TimingStats::kStationOneMax / kPsPerNs,
            kSignalWindow, "demi-bit 1 du signal : 55 à 61 µs"}}};
}

void DrawWindows(QPainter& painter, const PictureLayout& layout) {
  for (const Window& window : OneHalfWindows()) {
    const int top = layout.LengthY(window.to);
    const int bottom = layout.LengthY(window.from);
    for (const QRect& plot : {layout.dots, layout.histogram})
      painter.fillRect(QRect(plot.left(), top, plot.width(), bottom - top + 1), window.colour);
  }
}

void DrawLengthAxis(QPainter& painter, const PictureLayout& layout) {
  constexpr std::array<std::int64_t, 13> kTicks{
      2'000,   5'000,     10'000,    20'000,    50'000,     100'000,   200'000,
      500'000, 1'000'000, 2'000'000, 5'000'000, 10'000'000, 20'000'000};
  painter.setFont(Font(13));
  for (const std::int64_t tick : kTicks) {
    const int y = layout.LengthY(tick);
    painter.setPen(kGrid);
    painter.drawLine(layout.dots.left(), y, layout.dots.right(), y);
    painter.drawLine(layout.histogram.left(), y, layout.histogram.right(), y);
    painter.setPen(kInk);
    const std::string label = tick < 1'000'000
                                  ? sys::FrenchDecimal(static_cast<double>(tick) / 1e3, 0) + " µs"
                                  : sys::FrenchDecimal(static_cast<double>(tick) / 1e6, 0) + " ms";
    painter.drawText(QRect(0, y - 10, layout.dots.left() - 8, 20),
                     Qt::AlignRight | Qt::AlignVCenter, Text(label));
  }
}

void DrawPhaseAxis(QPainter& painter, const PictureLayout& layout) {
  const std::int64_t step = layout.fold <= 1'000'000    ? 100'000
                            : layout.fold <= 5'000'000  ? 500'000
                            : layout.fold <= 10'000'000 ? 1'000'000
                                                        : 2'000'000;
  painter.setFont(Font(13));
  for (std::int64_t phase = 0; phase <= layout.fold; phase += step) {
    const int x = phase == layout.fold ? layout.dots.right() : layout.PhaseX(phase);
    painter.setPen(kGrid);
    painter.drawLine(x, layout.dots.top(), x, layout.dots.bottom());
    painter.setPen(kInk);
    painter.drawText(
        QRect(x - 40, layout.dots.bottom() + 6, 80, 18), Qt::AlignCenter,
        Text(sys::FrenchDecimal(static_cast<double>(phase) / 1e6, step < 1'000'000 ? 1 : 0)));
  }
  painter.setFont(Font(15));
  painter.drawText(QRect(layout.dots.left(), layout.dots.bottom() + 28, layout.dots.width(), 22),
                   Qt::AlignCenter,
                   Text("phase de l'interruption dans une période de " +
                        FrenchMilliseconds(layout.fold) + " (en ms)"));
}

void DrawDots(QPainter& painter, const PictureLayout& layout, const track::StallProfile& profile) {
  painter.setClipRect(layout.dots);
  for (const track::Stall& stall : profile.stalls) {
    painter.fillRect(QRect(layout.PhaseX(stall.start) - 1, layout.LengthY(stall.length) - 1, 3, 3),
                     kDot);
  }
  painter.setClipping(false);
}

// Rows of equal height on the length axis, each a bar as long as the log
// of its count.
void DrawHistogram(QPainter& painter, const PictureLayout& layout,
                   const track::StallProfile& profile) {
  std::vector<std::size_t> rows(kHistogramRows, 0);
  for (const track::Stall& stall : profile.stalls) {
    const auto row = static_cast<std::size_t>(LengthScale(stall.length) * (kHistogramRows - 1));
    ++rows[row];
  }
  const std::size_t most = std::max<std::size_t>(1, *std::max_element(rows.begin(), rows.end()));
  const double rowHeight = static_cast<double>(layout.histogram.height()) / kHistogramRows;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] == 0) continue;
    const double share =
        std::log1p(static_cast<double>(rows[row])) / std::log1p(static_cast<double>(most));
    const int top = layout.histogram.bottom() -
                    static_cast<int>(std::lround((static_cast<double>(row) + 1) * rowHeight));
    painter.fillRect(QRect(layout.histogram.left(), top,
                           std::max(1, static_cast<int>(share * layout.histogram.width())),
                           std::max(1, static_cast<int>(rowHeight) - 1)),
                     kBar);
  }
  painter.setPen(kInk);
  painter.setFont(Font(15));
  painter.drawText(
      QRect(layout.histogram.left(), layout.dots.bottom() + 28, layout.histogram.width(), 22),
      Qt::AlignCenter, "nombre (échelle logarithmique)");
}

void DrawFrame(QPainter& painter, const PictureLayout& layout, const MachineReport& report) {
  painter.fillRect(layout.title, VerdictColour(report.verdict));
  painter.setPen(Qt::white);
  painter.setFont(Font(26, true));
  painter.drawText(layout.title.adjusted(20, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   PictureTitle(report));
  const Prediction& prediction = report.prediction;
  painter.setPen(kInk);
  painter.setFont(Font(15));
  painter.drawText(
      QRect(layout.dots.left(), layout.title.bottom() + 8, PictureLayout::kWidth, 22),
      Qt::AlignLeft | Qt::AlignVCenter,
      Text("Un décodeur recevrait " + sys::FrenchDecimal(100 * prediction.OperationShare(), 1) +
           " % des paquets du mode exploitation et " +
           sys::FrenchDecimal(100 * prediction.WriteShare(), 1) +
           " % des paquets d'écriture. Chaque point : une des " +
           sys::FrenchWhole(static_cast<long long>(report.stalls.stalls)) + " interruptions de " +
           sys::FrenchDecimal(static_cast<double>(report.stalls.duration) / 1e9, 1) + " s."));
  const int y = PictureLayout::kHeight - 36;
  int x = layout.dots.left();
  for (const Window& window : OneHalfWindows()) {
    painter.fillRect(QRect(x, y + 3, 30, 14), window.colour);
    painter.drawText(QRect(x + 40, y, 380, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     Text(std::string(window.name)));
    x += 420;
  }
  painter.setPen(kInk);
  painter.drawRect(layout.dots);
  painter.drawRect(layout.histogram);
}

}  // namespace

QColor VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::kGood: return {46, 125, 50};
    case Verdict::kUsable: return {230, 120, 0};
    case Verdict::kInsufficient: return {198, 40, 40};
  }
  return {198, 40, 40};
}

QString PictureTitle(const MachineReport& report) {
  return Text("Vérification de la machine pour Quendra : verdict « " +
              std::string(VerdictWord(report.verdict)) + " »");
}

QImage DrawMachinePicture(const track::StallProfile& profile, const MachineReport& report) {
  const PictureLayout layout = LayoutFor(report);
  QImage picture(PictureLayout::kWidth, PictureLayout::kHeight, QImage::Format_RGB32);
  picture.fill(kBackground);
  {
    QPainter painter(&picture);
    DrawWindows(painter, layout);
    DrawLengthAxis(painter, layout);
    DrawPhaseAxis(painter, layout);
    DrawDots(painter, layout, profile);
    DrawHistogram(painter, layout, profile);
    DrawFrame(painter, layout, report);
  }
  picture.setText("Title", PictureTitle(report));
  return picture;
}

void WritePicture(const std::filesystem::path& file, const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) {
    throw sys::FileError(file.string(), 0,
                         "Impossible de faire l'image PNG de " + sys::DescribeFile(file) + ".");
  }
  sys::ReplaceFile(file,
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   sys::ReadOnly::kRefuse);
}

}  // namespace check
