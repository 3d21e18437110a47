// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the track decoder reads a long trace, and in how much memory: it
// writes an hour of operation mode (each pass 30 zero-bits, then a speed
// packet; half-bits of 57.5 and 172.5 µs) in the program's own trace format
// to a temporary file, decodes it, and prints the time, the value changes per
// second and the peak memory. Figures, not a verdict. An argument sets the
// minutes of signal (60 by default).

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "track/decode/decode.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kOneHalfNs = 57'500;
constexpr std::int64_t kZeroHalfNs = 172'500;
constexpr int kGapZeros = 30;
constexpr int kPreamble = 18;

long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes the trace in the form of track::Trace: 1 ns, D0 and D1, both set
// at #0, one time line per change.
class TraceWriter {
 public:
  explicit TraceWriter(const std::filesystem::path& file) : out_(std::fopen(file.c_str(), "wb")) {
    if (out_ == nullptr) {
      std::perror("fopen");
      std::exit(1);
    }
    std::fputs(
        "$timescale 1 ns $end\n$scope module port $end\n$var wire 1 ! D0 $end\n"
        "$var wire 1 \" D1 $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n1\"\n",
        out_);
  }
  ~TraceWriter() {
    std::fprintf(out_, "#%lld\n", static_cast<long long>(now_ + kOneHalfNs));
    std::fclose(out_);
  }

  void Bit(bool one) {
    const std::int64_t half = one ? kOneHalfNs : kZeroHalfNs;
    Edge(half, '1');
    Edge(half, '0');
  }
  void Byte(std::uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) Bit(((byte >> bit) & 1) != 0);
  }
  std::int64_t now() const { return now_; }
  std::uint64_t changes() const { return changes_; }

 private:
  void Edge(std::int64_t after, char level) {
    now_ += after;
    std::fprintf(out_, "#%lld\n%c!\n", static_cast<long long>(now_), level);
    ++changes_;
  }

  std::FILE* out_;
  std::int64_t now_ = 0;
  std::uint64_t changes_ = 2;
};

class CountingListener final : public track::decode::RunListener {
 public:
  void OnRun(const track::decode::PacketRun& run) override {
    ++runs;
    packets += static_cast<std::uint64_t>(run.count);
  }
  void OnPowerCut(const track::decode::PowerCut&) override {}
  std::uint64_t runs = 0;
  std::uint64_t packets = 0;
};

// 01DCSSSS forward at a step of 1 to 28: the speed value is the step plus
// 3, its lowest bit in C.
std::uint8_t SpeedForward(int step) {
  const int value = step + 3;
  return static_cast<std::uint8_t>(0x60 | (value >> 1) | ((value & 1) << 4));
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
  const auto file = std::filesystem::temp_directory_path() /
                    ("quendra_decode_bench_" + std::to_string(::getpid()) + ".vcd");
  const std::int64_t length = static_cast<std::int64_t>(minutes * 60e9);

  auto start = Clock::now();
  std::uint64_t changes = 0;
  std::uint64_t sent = 0;
  {
    TraceWriter trace(file);
    constexpr std::uint8_t kAddress = 0x03;
    while (trace.now() < length) {
      // The speed climbs a step every 31 packets and starts over, as a
      // driver pressing the mouse button would make it.
      const std::uint8_t speed = SpeedForward(static_cast<int>(sent / 31 % 28) + 1);
      for (int i = 0; i < kGapZeros; ++i) trace.Bit(false);
      for (int i = 0; i < kPreamble; ++i) trace.Bit(true);
      for (const std::uint8_t byte :
           {kAddress, speed, static_cast<std::uint8_t>(kAddress ^ speed)}) {
        trace.Bit(false);
        trace.Byte(byte);
      }
      trace.Bit(true);
      ++sent;
    }
    changes = trace.changes();
  }
  const double writing = SecondsSince(start);
  const auto bytes = std::filesystem::file_size(file);
  std::printf(
      "trace: %.0f min of signal, %llu packets, %llu value changes, %.1f MB, written in %.1f s\n",
      minutes, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(changes),
      static_cast<double>(bytes) / 1e6, writing);
  const long memoryBefore = PeakMemoryKiB();

  CountingListener counted;
  track::decode::RunGrouper runs(counted);
  start = Clock::now();
  const auto result = track::decode::DecodeFile(file, {}, runs);
  runs.Finish();
  const double decoding = SecondsSince(start);
  std::filesystem::remove(file);

  std::printf("decoded: %llu packets in %llu runs, %llu bad, %.2f s\n",
              static_cast<unsigned long long>(counted.packets),
              static_cast<unsigned long long>(counted.runs),
              static_cast<unsigned long long>(runs.badPackets()), decoding);
  std::printf("speed: %.1f million value changes per second, %.0f MB/s, %.0f× real time\n",
              static_cast<double>(changes) / decoding / 1e6,
              static_cast<double>(bytes) / decoding / 1e6, minutes * 60 / decoding);
  std::printf("peak memory: %ld KiB before decoding, %ld KiB after\n", memoryBefore,
              PeakMemoryKiB());
  std::printf("one half-bit median %.1f µs, zero half-bit median %.1f µs\n",
              result.timing.oneHalves.median, result.timing.zeroHalves.median);
  return 0;
}
