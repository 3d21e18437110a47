#include "track/listening.h"

#include <chrono>

#include "track/delay.h"

namespace track {
namespace {

constexpr std::uint8_t kSignalLow = 2;
constexpr std::uint8_t kSignalHigh = 3;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TrackListening::SendGapListening(int zeroBits, std::vector<AckSample>& heard) {
  port_.Checkpoint();
  const std::int64_t half = signal_.timing().zeroHalf;
  for (int i = 0; i < zeroBits; ++i) {
    port_.WriteLines(kSignalLow);
    Delay(half);
    port_.WriteLines(kSignalHigh);
    Delay(half / 2);
    const bool active = line_.Active(port_.ReadStatus());
    heard.push_back({Now(), active});
    port_.RecordAck(active);
    Delay(half - half / 2);
  }
}

}  // namespace track
