// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/recorded_window.h"

namespace calibration_test {

// How fast the square wave runs with a given count, as the test wants the
// machine to be. An infinite rate makes the two readings of a measurement
// equal.
using RateModel = std::function<double(double count)>;

// A clock that makes the search run on a model of the machine instead of on
// time. At the first reading of a measurement it notes what the text area
// shows and takes the count under test from its "p=" or "q1=" line; at the
// second it answers that the cycles written to the port in between took
// cycles / rate(count) seconds. So the rates the search sees follow from
// what it printed and from what it put on the lines.
//
// The clock counts whole nanoseconds, as the machine's does. Every
// measurement starts at the same reading, 1 s, and lasts its time rounded up
// to the next nanosecond: a rate of exactly 8700 then comes out at or just
// under 8700, slow enough, as it would on the machine's clock.
//
// A search that never stops climbs to ever longer delays; the clock throws
// at a count above kHighestCount, so such a fault fails the test at once
// instead of running for hours.
class ModelClock {
 public:
  ModelClock(const testing_support::RecordedWindow& window, const std::vector<std::uint8_t>& writes,
             RateModel rate)
      : window_(window), writes_(writes), rate_(std::move(rate)) {}

  std::int64_t Now();

  // For each measurement: the text area at its start, and the count read.
  std::vector<std::vector<std::string>> linesAtStart;
  std::vector<double> counts;
  // For each measurement: the text area at its end reading.
  std::vector<std::vector<std::string>> linesAtEnd;

  static constexpr std::int64_t kStartReading = 1'000'000'000;
  static constexpr double kHighestCount = 1000;

 private:
  const testing_support::RecordedWindow& window_;
  const std::vector<std::uint8_t>& writes_;
  RateModel rate_;
  bool measuring_ = false;
  std::size_t writesAtStart_ = 0;
};

}  // namespace calibration_test
