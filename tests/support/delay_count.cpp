// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/delay_count.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "track/signal/delay.h"

namespace testing_support {

double MeasuredHalfBitCount() {
  constexpr std::int64_t kIterations = 200'000;
  track::Delay(10 * kIterations);  // let the processor reach its working clock
  double fastest = 1e300;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    track::Delay(kIterations);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count());
  }
  return 57.5 * static_cast<double>(kIterations) / fastest;
}

}  // namespace testing_support
