// How close the program's track signal comes to the DCC timing on this
// machine. Operation mode runs for a few hundred passes with nothing
// pressed, twice: once on the real bit layer (the counted Delay, with a q1
// found for 57.5 µs halves) and once on a reference bit layer whose halves
// wait on the steady clock. Both are traced on the virtual port and read
// back; for each the one-bit and zero-bit halves are summed up, with the
// share of one-bit halves inside the command-station window of 55 to 61 µs,
// and the time the poll adds between the end bit of one packet and the gap
// of the next. The reference shows what the machine itself allows.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <unistd.h>

#include "operation/key_state.h"
#include "operation/operation_mode.h"
#include "operation/window_services.h"
#include "store/data_files.h"
#include "track/decode/half_bits.h"
#include "track/decode/vcd_reader.h"
#include "track/delay.h"
#include "track/track_signal.h"
#include "track/virtual_port.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPasses = 400;
constexpr double kOneHalfNs = 57'500;

// Nothing pressed for kPasses passes, then Escape. Allocates nothing.
class IdleThenEscape final : public operation::KeyState {
 public:
  bool Query(int key) override {
    if (key == operation::kKeyLeftButton) ++passes_;
    return key == operation::kKeyEscape && passes_ > kPasses;
  }

 private:
  int passes_ = 0;
};

class NoWindow final : public operation::WindowServices {
 public:
  void ClearTextArea() override {}
  void PrintLine(std::string_view) override {}
  void SetCaption(std::string_view, std::string_view) override {}
  void SetVisible(std::string_view, bool) override {}
  void SetLevel(int) override {}
  std::string Text(std::string_view) override { return {}; }
  void ShowMessage(std::string_view) override {}
};

// The reference: the same bits, each half waiting on the steady clock.
class ClockSignal final : public track::Signal {
 public:
  explicit ClockSignal(track::TrackPort& port) : port_(port) {}
  void Start(const track::Timing&) override {}
  bool SendPacket(int preamble, std::span<const track::BitCells> bytes) override {
    for (int i = 0; i < preamble; ++i) Bit(1);
    for (const auto& byte : bytes) {
      Bit(0);
      for (const auto cell : byte) Bit(cell != 0 ? 1 : 0);
    }
    Bit(1);
    return true;
  }
  void SendGap(int zeroBits) override {
    for (int i = 0; i < zeroBits; ++i) Bit(0);
  }
  void WriteLines(std::uint8_t value) override { port_.WriteLines(value); }

 private:
  void Bit(int one) {
    const auto half = std::chrono::nanoseconds(static_cast<long>(one ? kOneHalfNs : 3 * kOneHalfNs));
    for (const int level : {2, 3}) {
      const auto end = Clock::now() + half;
      port_.WriteLines(static_cast<std::uint8_t>(level));
      while (Clock::now() < end) {
      }
    }
  }
  track::TrackPort& port_;
};

// Times the stretch from the end of each packet to the start of the gap
// that follows: the poll and whatever else the loop does there.
class PollTimer final : public track::Signal {
 public:
  explicit PollTimer(track::Signal& inner) : inner_(inner) { polls_.reserve(kPasses + 10); }
  void Start(const track::Timing& timing) override { inner_.Start(timing); }
  bool SendPacket(int preamble, std::span<const track::BitCells> bytes) override {
    const bool whole = inner_.SendPacket(preamble, bytes);
    packetEnd_ = Clock::now();
    return whole;
  }
  void SendGap(int zeroBits) override {
    if (packetEnd_) polls_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - *packetEnd_).count());
    packetEnd_.reset();
    inner_.SendGap(zeroBits);
  }
  void WriteLines(std::uint8_t value) override { inner_.WriteLines(value); }
  std::vector<double>& polls() { return polls_; }

 private:
  track::Signal& inner_;
  std::optional<Clock::time_point> packetEnd_;
  std::vector<double> polls_;
};

double Percentile(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p / 100 * static_cast<double>(sorted.size() - 1))];
}

void Summarise(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("    %-10s n %7zu  p1 %8.2f  median %8.2f  p99 %8.2f  worst %9.2f µs\n", what, values.size(),
              Percentile(values, 1), Percentile(values, 50), Percentile(values, 99), values.back());
}

void ReportTrace(const std::filesystem::path& trace, std::vector<double> polls) {
  struct Halves final : track::decode::LineListener {
    std::vector<double> lengths;
    void OnHalfBit(const track::decode::HalfBit& half) override {
      lengths.push_back(static_cast<double>(half.length) / 1e6);
    }
    void OnPowerOff(track::decode::Picoseconds) override {}
    void OnPowerOn(track::decode::Picoseconds) override {}
    void OnEnd(track::decode::Picoseconds) override {}
  } halves;
  std::ifstream in(trace);
  track::decode::VcdReader reader(in);
  reader.Follow("D0", 0);
  reader.Follow("D1", 1);
  track::decode::HalfBitSplitter splitter(true, {&halves});
  for (track::decode::LevelStep step; reader.Next(step);) splitter.OnStep(step);

  std::vector<double> ones, zeros;
  const double midpoint = 2 * kOneHalfNs / 1e3;
  for (const double length : halves.lengths) (length < midpoint ? ones : zeros).push_back(length);
  const auto inWindow = std::count_if(ones.begin(), ones.end(), [](double l) { return l >= 55 && l <= 61; });
  Summarise("one half", ones);
  Summarise("zero half", zeros);
  std::printf("    one halves inside 55-61 µs: %.2f %%\n", 100.0 * static_cast<double>(inWindow) / static_cast<double>(ones.size()));
  Summarise("poll", std::move(polls));
}

// The q1 that makes a half of 57.5 µs with the write in it: the cost of an
// iteration and of a traced write, measured now.
double FindQ1(const std::filesystem::path& scratch) {
  track::TrackPort port(std::make_unique<track::VirtualPort>(), std::make_unique<track::Trace>(scratch));
  const auto start = Clock::now();
  track::Delay(4'000'000);
  const double iteration = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 4e6;
  const auto writes = Clock::now();
  for (int i = 0; i < 100'000; ++i) port.WriteLines(static_cast<std::uint8_t>(2 + (i & 1)));
  const double write = std::chrono::duration<double, std::nano>(Clock::now() - writes).count() / 1e5;
  std::printf("Delay iteration %.2f ns, traced virtual write %.1f ns\n", iteration, write);
  return (kOneHalfNs - write) / iteration;
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / ("signal_timing_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const store::DataFolder files(folder);
  files.WriteAddressCells({0, 0, 0, 0, 0, 0, 1, 1});
  NoWindow window;

  for (const bool counted : {true, false}) {
    const auto trace = folder / (counted ? "counted.vcd" : "clock.vcd");
    track::TrackPort port(std::make_unique<track::VirtualPort>(), std::make_unique<track::Trace>(trace));
    if (counted) {
      const double q1 = FindQ1(folder / "scratch.vcd");
      files.WriteDelayCount(static_cast<std::int64_t>(q1));
      std::printf("q1 %lld for 57.5 µs halves\n", static_cast<long long>(q1));
    } else {
      files.WriteDelayCount(0);
    }
    track::TrackSignal trackSignal(port);
    ClockSignal clockSignal(port);
    PollTimer signal(counted ? static_cast<track::Signal&>(trackSignal) : clockSignal);
    IdleThenEscape keys;
    operation::RunOperationMode(window, signal, keys, files);
    port.Release();
    std::printf("%s, %d passes with nothing pressed:\n", counted ? "counted Delay (the program)" : "steady-clock reference", kPasses);
    ReportTrace(trace, signal.polls());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
