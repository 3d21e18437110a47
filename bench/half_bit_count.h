// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "track/port/track_port.h"
#include "track/signal/delay.h"
#include "track/trace/trace.h"
#include "track/virtual/virtual_port.h"

namespace bench {

// The delay count of a 57.5 µs half with a traced write in it, measured
// now: what a calibration would find on this machine at this moment, in a
// fraction of the time.
struct HalfBitCount {
  double iterationNs = 0;  // one Delay iteration
  double writeNs = 0;      // one traced write to the virtual port
  double q1 = 0;
};

inline HalfBitCount MeasureHalfBitCount(const std::filesystem::path& scratchTrace) {
  using Clock = std::chrono::steady_clock;
  constexpr double kOneHalfNs = 57'500;
  HalfBitCount count;
  track::TrackPort port(std::make_unique<track::VirtualPort>(),
                        std::make_unique<track::Trace>(scratchTrace));
  const auto start = Clock::now();
  track::Delay(4'000'000);
  count.iterationNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 4e6;
  const auto writes = Clock::now();
  for (int i = 0; i < 100'000; ++i) port.WriteLines(static_cast<std::uint8_t>(2 + (i & 1)));
  count.writeNs = std::chrono::duration<double, std::nano>(Clock::now() - writes).count() / 1e5;
  port.Release();
  std::filesystem::remove(scratchTrace);
  count.q1 = (kOneHalfNs - count.writeNs) / count.iterationNs;
  return count;
}

}  // namespace bench
