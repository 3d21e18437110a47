// SPDX-License-Identifier: GPL-3.0-or-later
// The trace reader and the decoder over any file content: each input is
// either decoded or refused with a FileError, in bounded memory (the
// fuzzer's limits catch a reader that keeps too much), and what comes out
// holds together: every packet within the trace, no longer than a packet
// can be, its preamble before its start bit before its end.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "system/file_error.h"
#include "tools/decode_report.h"
#include "track/decode/decode.h"

namespace {

// Checks each packet on its way to the report.
class CheckedPackets final : public track::decode::DecodeListener {
 public:
  explicit CheckedPackets(track::decode::DecodeListener& next) : next_(next) {}

  void OnPacket(const track::decode::Packet& packet) override {
    if (packet.size > track::decode::kMaxPacketBytes) std::abort();
    if (packet.start > packet.startBit || packet.startBit > packet.end || packet.start < 0)
      std::abort();
    latestEnd = std::max(latestEnd, packet.end);
    next_.OnPacket(packet);
  }
  void OnPowerCut(const track::decode::PowerCut& cut) override {
    if (cut.start > cut.end) std::abort();
    latestEnd = std::max(latestEnd, cut.end);
    next_.OnPowerCut(cut);
  }

  track::decode::Picoseconds latestEnd = 0;

 private:
  track::decode::DecodeListener& next_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  // The three ways of timing a trace and the two reports, chosen by the
  // input so that each input always takes the same ones.
  track::decode::DecodeOptions options;
  if (size % 3 == 1) options.samplePeriod = 0;
  if (size % 3 == 2) options.samplePeriod = 20 * track::decode::kMicrosecond;

  std::ostringstream out;
  tools::TextReport text(out);
  tools::JsonReport json(out);
  const bool asJson = (size / 3) % 2 == 1;
  track::decode::RunGrouper runs(asJson ? static_cast<track::decode::RunListener&>(json) : text);
  CheckedPackets checked(runs);
  try {
    const auto result = track::decode::Decode(in, "« fuzz »", options, checked);
    runs.Finish();
    if (checked.latestEnd > result.end) std::abort();
    if (asJson) {
      tools::WriteJsonTiming(out, result.timing);
    } else {
      tools::WriteTextSummary(out, runs, result);
      tools::WriteTextTiming(out, result.timing);
    }
  } catch (const sys::FileError&) {
  }
  return 0;
}
