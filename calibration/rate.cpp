// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/rate.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace calibration {
namespace {

std::string FixedText(double value, int fractionalDigits) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, fractionalDigits)
          .ptr;
  return std::string(text, end);
}

}  // namespace

double CycleRate(int cycles, std::int64_t nanoseconds) {
  // A monotonic clock never goes back, so only equal readings get here.
  if (nanoseconds <= 0) return std::numeric_limits<double>::infinity();
  return cycles / (static_cast<double>(nanoseconds) / 1e9);
}

std::string RateText(double cyclesPerSecond) {
  if (std::isinf(cyclesPerSecond)) return "infini";
  return FixedText(cyclesPerSecond, 1);
}

std::string SecondsText(std::int64_t nanoseconds) {
  return FixedText(static_cast<double>(nanoseconds) / 1e9, 6);
}

}  // namespace calibration
