// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace calibration {

// The clock a measurement is timed with: seconds as a double from a clock
// that never goes back, so a measurement cannot come out negative (across
// midnight, say) and keeps its precision however long the machine has run.
// Read only before and after the cycles of a measurement, never inside them.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Seconds() = 0;
};

// The machine's monotonic clock, with nanosecond resolution.
class SteadyClock final : public Clock {
 public:
  double Seconds() override;
};

}  // namespace calibration
