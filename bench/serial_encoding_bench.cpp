// SPDX-License-Identifier: GPL-3.0-or-later
// What the 8N1 encoding costs the track and the processor. Every kind of
// packet the programs send goes, with its gap, into one long stream in a
// seeded random order, handed to the encoder one take a packet as the
// serial signal hands it; each packet's wire time is the cells its take
// added (the bytes, and the change in the cells held). Printed per kind:
// the extra time over an ideal waveform of the same bits for the packet
// alone, and, in the stream, the mean and the longest per packet with its
// gap, and the mean against the parallel port's own waveform; then the
// processor time of the encoding per packet; last, how many packets a
// decoder still takes when the line idles 9 ms once a packet, at the start
// of the packet's write or after a random byte of it. Figures, not a
// verdict.
//
// The ideal: one halves of 58 µs and zero halves of 100 µs, the shortest a
// decoder takes with a margin. The parallel port as this program drives it:
// halves of 57.5 and 172.4 µs (track/signal/timing.h).

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "tests/track/serial/track_packets.h"
#include "tests/track/serial/wire_reading.h"
#include "track/serial/half_bit_encoder.h"
#include "track/serial/uart_frame.h"
#include "track/signal/timing.h"

namespace {

using testing_support::TrackPacket;
using track::serial::HalfBitEncoder;

constexpr double kIdealOneHalfUs = 58;
constexpr double kIdealZeroHalfUs = 100;
constexpr double kParallelOneHalfUs = static_cast<double>(track::kOneHalf) / 1000;
constexpr double kParallelZeroHalfUs = static_cast<double>(track::kZeroHalf) / 1000;
constexpr int kPassesTimed = 2000;
constexpr int kPassesMeasured = 50;
constexpr unsigned kSeed = 20'270'103;

struct Bits {
  int ones = 0;
  int zeros = 0;

  double Us(double oneHalf, double zeroHalf) const {
    return 2 * (ones * oneHalf + zeros * zeroHalf);
  }
};

Bits BitsWithGap(const TrackPacket& packet) {
  Bits bits;
  for (const bool one : testing_support::PacketBitsOf(packet)) ++(one ? bits.ones : bits.zeros);
  bits.zeros += packet.gap;
  return bits;
}

void Add(HalfBitEncoder& encoder, const TrackPacket& packet) {
  const bool before = packet.gapPlace == testing_support::GapPlace::kBefore;
  if (before) encoder.AddZeroBits(packet.gap);
  encoder.AddPacket(packet.preamble, packet.bytes);
  if (!before) encoder.AddZeroBits(packet.gap);
}

// The packet as a stream of its own, without its gap: from the first byte
// to the end of the end bit, over the ideal of its bits less the first
// high half, which the idle line carries.
double AloneOverIdealUs(const TrackPacket& packet) {
  HalfBitEncoder encoder;
  encoder.AddPacket(packet.preamble, packet.bytes);
  const auto bytes = static_cast<std::int64_t>(encoder.TakeBytes().size());
  const std::int64_t cells = bytes * track::serial::kCellsPerFrame + encoder.heldCells();
  Bits bits;
  for (const bool one : testing_support::PacketBitsOf(packet)) ++(one ? bits.ones : bits.zeros);
  const double firstHigh = packet.preamble > 0 ? kIdealOneHalfUs : kIdealZeroHalfUs;
  const double cellUs = track::serial::RateOfBaud(track::serial::kTrackBaud).cellMicroseconds();
  return static_cast<double>(cells) * cellUs -
         (bits.Us(kIdealOneHalfUs, kIdealZeroHalfUs) - firstHigh);
}

struct Extra {
  double aloneUs = 0;  // over the ideal, µs
  double aloneIdealUs = 0;
  std::vector<double> overIdeal;     // µs
  std::vector<double> overParallel;  // µs
  std::vector<double> wire;          // µs
  double idealUs = 0;
};

std::vector<const TrackPacket*> ShuffledStream(const std::vector<TrackPacket>& kinds, int passes) {
  std::vector<const TrackPacket*> stream;
  for (int pass = 0; pass < passes; ++pass) {
    for (const auto& kind : kinds) stream.push_back(&kind);
  }
  std::mt19937 random(kSeed);
  std::shuffle(stream.begin(), stream.end(), random);
  return stream;
}

std::map<std::string, Extra> MeasureExtra(const std::vector<const TrackPacket*>& stream) {
  const double cellUs = track::serial::RateOfBaud(track::serial::kTrackBaud).cellMicroseconds();
  std::map<std::string, Extra> extras;
  HalfBitEncoder encoder;
  std::int64_t held = encoder.heldCells();
  for (const TrackPacket* packet : stream) {
    Add(encoder, *packet);
    const auto bytes = static_cast<std::int64_t>(encoder.TakeBytes().size());
    const std::int64_t heldNow = encoder.heldCells();
    const double wireUs =
        static_cast<double>(bytes * track::serial::kCellsPerFrame + heldNow - held) * cellUs;
    held = heldNow;
    const Bits bits = BitsWithGap(*packet);
    Extra& extra = extras[packet->name];
    if (extra.wire.empty()) {
      extra.aloneUs = AloneOverIdealUs(*packet);
      Bits alone = bits;
      alone.zeros -= packet->gap;
      extra.aloneIdealUs = alone.Us(kIdealOneHalfUs, kIdealZeroHalfUs);
    }
    extra.idealUs = bits.Us(kIdealOneHalfUs, kIdealZeroHalfUs);
    extra.overIdeal.push_back(wireUs - extra.idealUs);
    extra.overParallel.push_back(wireUs - bits.Us(kParallelOneHalfUs, kParallelZeroHalfUs));
    extra.wire.push_back(wireUs);
  }
  return extras;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void PrintExtra(const std::map<std::string, Extra>& extras) {
  std::printf("%-22s %17s | %-42s\n", "", "alone, no gap", "in the stream, with its gap");
  std::printf("%-22s %8s %8s | %8s %8s %8s %6s %9s\n", "packet", "+us", "+%", "ideal us",
              "mean +us", "most +us", "mean %", "vs port");
  std::vector<double> alone;
  std::vector<double> alonePercent;
  std::vector<double> all;
  std::vector<double> allPercent;
  std::vector<double> allParallel;
  for (const auto& [name, extra] : extras) {
    const double mean = Mean(extra.overIdeal);
    const double most = bench::Sample(extra.overIdeal).Max();
    std::printf("%-22s %8.0f %7.1f%% | %8.0f %8.0f %8.0f %5.1f%% %+9.0f\n", name.c_str(),
                extra.aloneUs, 100 * extra.aloneUs / extra.aloneIdealUs, extra.idealUs, mean, most,
                100 * mean / extra.idealUs, Mean(extra.overParallel));
    alone.push_back(extra.aloneUs);
    alonePercent.push_back(100 * extra.aloneUs / extra.aloneIdealUs);
    all.insert(all.end(), extra.overIdeal.begin(), extra.overIdeal.end());
    allParallel.insert(allParallel.end(), extra.overParallel.begin(), extra.overParallel.end());
    for (const double value : extra.overIdeal) allPercent.push_back(100 * value / extra.idealUs);
  }
  std::printf("\nalone, %zu kinds: extra over the ideal: mean %.0f us (%.1f%%), longest %.0f us\n",
              alone.size(), Mean(alone), Mean(alonePercent), bench::Sample(alone).Max());
  std::printf("in the stream, %zu packets: mean %.0f us (%.1f%%), longest %.0f us;\n", all.size(),
              Mean(all), Mean(allPercent), bench::Sample(all).Max());
  std::printf(
      "against the parallel port's waveform of the same bits: mean %+.0f us, most %+.0f us\n",
      Mean(allParallel), bench::Sample(allParallel).Max());
}

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void PrintProcessorTime(const std::vector<const TrackPacket*>& stream) {
  HalfBitEncoder encoder;
  std::size_t bytes = 0;
  const double start = ProcessSeconds();
  for (const TrackPacket* packet : stream) {
    Add(encoder, *packet);
    bytes += encoder.TakeBytes().size();
  }
  const double seconds = ProcessSeconds() - start;
  const double perPacketUs = seconds * 1e6 / static_cast<double>(stream.size());

  std::size_t index = 0;
  const bench::Sample each = bench::TimeEach(static_cast<int>(stream.size()), [&] {
    Add(encoder, *stream[index++]);
    bytes += encoder.TakeBytes().size();
  });
  std::printf(
      "\nprocessor time of the encoding: %.2f us a packet (%zu packets, %zu bytes);\n"
      "each packet timed alone: median %.2f us, 99th percentile %.2f us, longest %.1f us\n",
      perPacketUs, stream.size(), bytes, each.Median(), each.Percentile(99), each.Max());
}

// Each write is the bytes of one take; the line idles once before each,
// or once inside each after a random byte of it.
struct Writes {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::string> texts;
};

Writes WritesOf(const std::vector<const TrackPacket*>& stream) {
  Writes writes;
  HalfBitEncoder encoder;
  for (const TrackPacket* packet : stream) {
    Add(encoder, *packet);
    const auto bytes = encoder.TakeBytes();
    writes.bytes.emplace_back(bytes.begin(), bytes.end());
    writes.texts.push_back(testing_support::PacketText(*packet));
  }
  const auto last = encoder.Finish();
  writes.bytes.emplace_back(last.begin(), last.end());
  return writes;
}

int GoodAsSent(const testing_support::WireReading& wire, const Writes& writes) {
  int good = 0;
  std::size_t next = 0;
  for (const auto& packet : wire.packets()) {
    if (!packet.ok()) continue;
    const std::string text = track::decode::FormatBytes(packet.bytes());
    while (next < writes.texts.size() && writes.texts[next] != text) ++next;
    if (next == writes.texts.size()) break;
    ++good;
    ++next;
  }
  return good;
}

void PrintLateWriter(const std::vector<const TrackPacket*>& stream) {
  constexpr std::int64_t kIdleNs = 9'000'000;
  const Writes writes = WritesOf(stream);
  testing_support::WireReading atTakes;
  testing_support::WireReading inside;
  std::mt19937 random(kSeed);
  for (const auto& bytes : writes.bytes) {
    atTakes.PlayAfterIdle(bytes, kIdleNs);
    const std::size_t cut = bytes.size() < 2 ? 0 : 1 + random() % (bytes.size() - 1);
    const std::span<const std::uint8_t> all(bytes);
    inside.Play(all.first(cut));
    inside.PlayAfterIdle(all.subspan(cut), kIdleNs);
  }
  atTakes.End();
  inside.End();
  const auto total = static_cast<double>(writes.texts.size());
  std::printf(
      "\nthe line idle 9 ms once a packet: at the start of each write %.1f%% of %zu packets "
      "good,\nafter a random byte of each write %.1f%% good\n",
      100 * GoodAsSent(atTakes, writes) / total, writes.texts.size(),
      100 * GoodAsSent(inside, writes) / total);
}

}  // namespace

int main() {
  const std::vector<TrackPacket> kinds = testing_support::EveryTrackPacket();
  std::printf(
      "8N1 at %d baud, a cell of %.3f us; ideal halves %.0f and %.0f us, the parallel port's "
      "%.1f and %.1f us\n\n",
      track::serial::kTrackBaud,
      track::serial::RateOfBaud(track::serial::kTrackBaud).cellMicroseconds(), kIdealOneHalfUs,
      kIdealZeroHalfUs, kParallelOneHalfUs, kParallelZeroHalfUs);
  PrintExtra(MeasureExtra(ShuffledStream(kinds, kPassesMeasured)));
  PrintProcessorTime(ShuffledStream(kinds, kPassesTimed));
  PrintLateWriter(ShuffledStream(kinds, kPassesMeasured));
  return 0;
}
