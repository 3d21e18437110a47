// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <vector>

#include "track/decode/time_units.h"
#include "track/decode/vcd_reader.h"

namespace track::decode {

// One stretch of the track signal between two edges while the track is
// powered: what a decoder on the rails measures.
struct HalfBit {
  Picoseconds start = 0;
  Picoseconds length = 0;
  bool high = false;

  Picoseconds end() const { return start + length; }
};

// What happens on the track, half-bit by half-bit.
class LineListener {
 public:
  virtual ~LineListener() = default;
  virtual void OnHalfBit(const HalfBit& half) = 0;
  virtual void OnPowerOff(Picoseconds at) = 0;
  virtual void OnPowerOn(Picoseconds at) = 0;
  virtual void OnEnd(Picoseconds at) = 0;
};

// Turns the levels of the signal wire (line 0) and of the power wire (line
// 1) into half-bits. Only the signal while the power is on reaches the
// track: switching the power on is an edge (the rails take the signal's
// level at that moment) and switching it off cuts the half-bit in progress,
// which is dropped. Without a power wire the track is always powered, and
// the first level has no known beginning, so the first half-bit starts at
// the first change. The end of the trace cuts the last half-bit too.
class HalfBitSplitter {
 public:
  static constexpr std::uint8_t kSignalLine = 1;
  static constexpr std::uint8_t kPowerLine = 2;

  HalfBitSplitter(bool powerWire, std::initializer_list<LineListener*> listeners);

  void OnStep(const LevelStep& step);
  void OnEnd(Picoseconds at);

 private:
  void Emit(const HalfBit& half);

  bool powerWire_;
  std::vector<LineListener*> listeners_;
  bool first_ = true;
  bool signal_ = false;
  bool power_ = false;
  bool inHalf_ = false;
  Picoseconds halfStart_ = 0;
};

}  // namespace track::decode
