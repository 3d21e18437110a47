// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <filesystem>

#include "check/machine_report.h"
#include "track/machine/stall_profile.h"

namespace check {

// The picture of a check, for a user to look at or send with a question:
// the verdict in the title, on the verdict's colour; each stall as a dot,
// its length (on a log scale) against its phase in the sources' period,
// so that the periodic sources stand as columns; beside it a histogram of
// the lengths. On both, the signal's window for a one half (55–61 µs) and
// a decoder's (52–64 µs), the lengths a stall must stay well under to fit
// in a run of ones. Drawn with QPainter on a QImage: the program needs a
// QGuiApplication (the offscreen platform will do) for its fonts.

// Where things are in the picture, for drawing and for what a test looks
// at.
struct PictureLayout {
  static constexpr int kWidth = 1400;
  static constexpr int kHeight = 800;

  QRect title;
  QRect dots;             // the plot area of the stalls by phase
  QRect histogram;        // the plot area of the lengths
  std::int64_t fold = 0;  // ns: the period the phases are taken in

  int PhaseX(std::int64_t time) const;  // any time, folded
  int LengthY(std::int64_t length) const;
  int LengthX(std::int64_t length) const;  // in the histogram
};

// The layout for a report: the phases folded in the shortest period that
// holds every source (the tick's, or 20 ms when 10 ms sources come too).
PictureLayout LayoutFor(const MachineReport& report);

QColor VerdictColour(Verdict verdict);

// « Vérification de la machine pour Quendra : verdict « bon » ».
QString PictureTitle(const MachineReport& report);

// The picture; its PNG text "Title" holds the title too.
QImage DrawMachinePicture(const track::StallProfile& profile, const MachineReport& report);

// Writes the picture as a PNG, replacing the file whole or leaving it as
// it was. Throws sys::FileError naming the file.
void WritePicture(const std::filesystem::path& file, const QImage& picture);

}  // namespace check
