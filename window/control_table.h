// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace window {

// The layout of the main window, one row a control, in the units it was
// designed in: 1/1440 inch, 15 to a pixel at 96 dots per inch. Every value
// is a whole number of pixels.
inline constexpr int kTwipsPerPixel = 15;
constexpr int Pixels(int twips) { return twips / kTwipsPerPixel; }

enum class ControlKind { kLabel, kButton, kTextBox, kLevelMeter };
enum class Alignment { kLeft, kCentre };
enum class Background { kPlatform, kCyan };

// A size of 0 points is the window's own font.
struct ControlFont {
  double points = 0;
  bool bold = false;
};

struct ControlRow {
  const char* name;
  ControlKind kind;
  const char* caption;
  ControlFont font;
  bool shownAtStart;
  int left, top, width, height;  // 1/1440 inch, in the client area
  Alignment alignment = Alignment::kLeft;
  Background background = Background::kPlatform;
};

// Every control but the status bar, which is docked along the bottom edge.
std::span<const ControlRow> ControlTable();

// The order in which the keyboard focus moves; hidden controls are skipped,
// so at start the focus is on the first one shown.
std::span<const char* const> TabOrder();

// The designed client area and the status bar's height.
inline constexpr int kClientWidth = 11880;
inline constexpr int kClientHeight = 6510;
inline constexpr int kStatusBarHeight = 270;

}  // namespace window
