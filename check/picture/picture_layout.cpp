// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <numeric>

#include "check/picture/machine_picture.h"
#include "check/picture/picture_scale.h"
#include "track/machine/stall_forecast.h"

namespace check {
namespace {

constexpr int kTitleHeight = 70;
constexpr int kPlotTop = 120;
constexpr int kPlotBottom = 700;
constexpr int kDotsLeft = 100;
constexpr int kDotsRight = 960;
constexpr int kHistogramLeft = 1010;
constexpr int kHistogramRight = 1370;

}  // namespace

int PictureLayout::PhaseX(std::int64_t time) const {
  const std::int64_t phase = ((time % fold) + fold) % fold;
  return dots.left() +
         static_cast<int>(static_cast<double>(phase) * dots.width() / static_cast<double>(fold));
}

int PictureLayout::LengthY(std::int64_t length) const {
  return dots.bottom() - static_cast<int>(std::lround(LengthScale(length) * dots.height()));
}

PictureLayout LayoutFor(const MachineReport& report) {
  PictureLayout layout;
  layout.title = QRect(0, 0, PictureLayout::kWidth, kTitleHeight);
  layout.dots = QRect(QPoint(kDotsLeft, kPlotTop), QPoint(kDotsRight, kPlotBottom));
  layout.histogram = QRect(QPoint(kHistogramLeft, kPlotTop), QPoint(kHistogramRight, kPlotBottom));
  // Every period a source may have divides the 20 ms cycle, so their least
  // common multiple does too.
  std::int64_t fold = 0;
  for (const auto& source : report.stalls.sources)
    fold = fold == 0 ? source.period : std::lcm(fold, source.period);
  layout.fold = fold == 0 || fold > track::kStallCycle ? track::kStallCycle : fold;
  return layout;
}

}  // namespace check
