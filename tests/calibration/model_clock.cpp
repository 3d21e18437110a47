// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/calibration/model_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace calibration_test {
namespace {

// The number after "p= " or "q1= " on the one line of the text area.
double CountOnScreen(const std::vector<std::string>& lines) {
  if (lines.size() != 1) {
    ADD_FAILURE() << "the text area holds " << lines.size()
                  << " lines at the start of a measurement";
    return std::nan("");
  }
  const std::string& line = lines.front();
  for (const char* label : {"p= ", "q1= "}) {
    if (line.starts_with(label))
      return std::strtod(line.c_str() + std::string(label).size(), nullptr);
  }
  ADD_FAILURE() << "no count on the line \"" << line << "\"";
  return std::nan("");
}

}  // namespace

std::int64_t ModelClock::Now() {
  measuring_ = !measuring_;
  if (measuring_) {
    linesAtStart.push_back(window_.lines);
    counts.push_back(CountOnScreen(window_.lines));
    if (counts.back() > kHighestCount) throw std::runtime_error("the search climbs without end");
    writesAtStart_ = writes_.size();
    return kStartReading;
  }
  linesAtEnd.push_back(window_.lines);
  const auto cycles = static_cast<double>(writes_.size() - writesAtStart_) / 2;
  return kStartReading + static_cast<std::int64_t>(std::ceil(cycles * 1e9 / rate_(counts.back())));
}

}  // namespace calibration_test
