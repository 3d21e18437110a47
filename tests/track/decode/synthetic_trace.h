// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "track/decode/decode.h"

namespace decode_testing {

// A trace written half-bit by half-bit with exact times, in the form the
// program's own trace takes (1 ns, D0 the signal, D1 the power, both set at
// #0 with the power on and the signal low), so tests can put any waveform on
// the track, right or wrong. Lengths are in µs.
class SyntheticTrace {
 public:
  explicit SyntheticTrace(bool powerWire = true);

  SyntheticTrace& Half(double us);  // the level holds that long, then flips
  SyntheticTrace& Hold(double us);  // the level holds that long, and goes on
  SyntheticTrace& One(double first = 58, double second = 58);
  SyntheticTrace& Zero(double first = 100, double second = 100);
  SyntheticTrace& Ones(int count);
  SyntheticTrace& Zeros(int count);
  SyntheticTrace& Byte(std::uint8_t byte);
  // Preamble, start bit, the bytes each behind a zero-bit, end bit.
  SyntheticTrace& Packet(const std::vector<std::uint8_t>& bytes, int preamble = 14);
  // The same without its end bit.
  SyntheticTrace& Unended(const std::vector<std::uint8_t>& bytes, int preamble = 14);
  // The same with the error byte added.
  SyntheticTrace& CheckedPacket(std::initializer_list<std::uint8_t> bytes, int preamble = 14);
  // The power goes off for that long, then on again.
  SyntheticTrace& PowerCut(double us);

  double now() const { return static_cast<double>(nowNs_) / 1000.0; }
  // The whole file, ended by a time line a little after the last change.
  std::string Text() const;

 private:
  void Line(const std::string& text);

  bool powerWire_;
  std::int64_t nowNs_ = 0;
  bool high_ = false;
  std::ostringstream body_;
};

// The trace as a logic analyser sampling every `periodUs` would record it:
// each change moves to the first sample at or after it, `phaseUs` setting
// where the samples fall.
std::string Sampled(const std::string& vcd, double periodUs, double phaseUs);

std::vector<std::uint8_t> WithErrorByte(std::initializer_list<std::uint8_t> bytes);

// Decoding with the times taken as exact: hand-made times in whole µs would
// otherwise read as a 1 µs sampling grid.
track::decode::DecodeOptions Exact();

std::vector<track::decode::Packet> Packets(const std::string& vcd,
                                           const track::decode::DecodeOptions& options = Exact());
std::vector<track::decode::TrackEvent> Events(
    const std::string& vcd, const track::decode::DecodeOptions& options = Exact());

}  // namespace decode_testing
