// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/half_bits.h"

namespace track::decode {

HalfBitSplitter::HalfBitSplitter(bool powerWire, std::initializer_list<LineListener*> listeners)
    : powerWire_(powerWire), listeners_(listeners) {}

void HalfBitSplitter::OnStep(const LevelStep& step) {
  const bool signal = (step.levels & kSignalLine) != 0;
  const bool power = !powerWire_ || (step.levels & kPowerLine) != 0;
  const bool wasPowered = !first_ && power_;
  if (wasPowered && !power) {
    for (auto* listener : listeners_) listener->OnPowerOff(step.time);
    inHalf_ = false;
  } else if (power && !wasPowered) {
    if (!first_ || powerWire_) {
      for (auto* listener : listeners_) listener->OnPowerOn(step.time);
      inHalf_ = true;
      halfStart_ = step.time;
    }
  } else if (power && signal != signal_) {
    if (inHalf_) Emit({halfStart_, step.time - halfStart_, signal_});
    inHalf_ = true;
    halfStart_ = step.time;
  }
  first_ = false;
  signal_ = signal;
  power_ = power;
}

void HalfBitSplitter::OnEnd(Picoseconds at) {
  for (auto* listener : listeners_) listener->OnEnd(at);
}

void HalfBitSplitter::Emit(const HalfBit& half) {
  for (auto* listener : listeners_) listener->OnHalfBit(half);
}

}  // namespace track::decode
