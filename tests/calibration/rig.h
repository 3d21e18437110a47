// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "store/data_files.h"
#include "tests/calibration/model_clock.h"
#include "tests/support/recorded_window.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_folder.h"
#include "track/port/track_port.h"

namespace calibration_test {

// What a calibration or a rate test runs against: a port that keeps every
// value written, a recorded window, a clock driven by a model of the
// machine, and a folder of its own for freq.txt.
struct Rig {
  explicit Rig(RateModel rate)
      : port(std::make_unique<testing_support::RecordingPort>(writes)),
        driver(static_cast<testing_support::RecordingPort&>(port.driver())),
        clock(window, writes, std::move(rate)),
        data(folder.path()) {}

  testing_support::TempFolder folder;
  std::vector<std::uint8_t> writes;
  track::TrackPort port;
  testing_support::RecordingPort& driver;
  testing_support::RecordedWindow window;
  ModelClock clock;
  store::DataFolder data;
};

// True when the writes are whole square-wave cycles: 1, 0, 1, 0, ...
inline bool AreSquareCycles(const std::vector<std::uint8_t>& writes) {
  if (writes.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (writes[i] != (i % 2 == 0 ? 1 : 0)) return false;
  }
  return true;
}

}  // namespace calibration_test
