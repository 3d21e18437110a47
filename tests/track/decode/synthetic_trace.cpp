// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/decode/synthetic_trace.h"

#include <cmath>

namespace decode_testing {

SyntheticTrace::SyntheticTrace(bool powerWire) : powerWire_(powerWire) {
  body_ << "$timescale 1 ns $end\n$scope module port $end\n$var wire 1 ! D0 $end\n";
  if (powerWire_) body_ << "$var wire 1 \" D1 $end\n";
  body_ << "$upscope $end\n$enddefinitions $end\n#0\n0!\n";
  if (powerWire_) body_ << "1\"\n";
}

SyntheticTrace& SyntheticTrace::Half(double us) {
  nowNs_ += std::llround(us * 1000);
  high_ = !high_;
  Line("#" + std::to_string(nowNs_));
  Line(high_ ? "1!" : "0!");
  return *this;
}

SyntheticTrace& SyntheticTrace::Hold(double us) {
  nowNs_ += std::llround(us * 1000);
  return *this;
}

SyntheticTrace& SyntheticTrace::One(double first, double second) {
  return Half(first).Half(second);
}

SyntheticTrace& SyntheticTrace::Zero(double first, double second) {
  return Half(first).Half(second);
}

SyntheticTrace& SyntheticTrace::Ones(int count) {
  for (int i = 0; i < count; ++i) One();
  return *this;
}

SyntheticTrace& SyntheticTrace::Zeros(int count) {
  for (int i = 0; i < count; ++i) Zero();
  return *this;
}

SyntheticTrace& SyntheticTrace::Byte(std::uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) ((byte >> bit) & 1) != 0 ? One() : Zero();
  return *this;
}

SyntheticTrace& SyntheticTrace::Packet(const std::vector<std::uint8_t>& bytes, int preamble) {
  return Unended(bytes, preamble).One();
}

SyntheticTrace& SyntheticTrace::Unended(const std::vector<std::uint8_t>& bytes, int preamble) {
  Ones(preamble);
  for (const auto byte : bytes) Zero().Byte(byte);
  return *this;
}

SyntheticTrace& SyntheticTrace::CheckedPacket(std::initializer_list<std::uint8_t> bytes,
                                              int preamble) {
  return Packet(WithErrorByte(bytes), preamble);
}

SyntheticTrace& SyntheticTrace::PowerCut(double us) {
  Line("#" + std::to_string(nowNs_));
  Line("0\"");
  nowNs_ += std::llround(us * 1000);
  Line("#" + std::to_string(nowNs_));
  Line("1\"");
  return *this;
}

std::string SyntheticTrace::Text() const {
  return body_.str() + "#" + std::to_string(nowNs_ + 20'000) + "\n";
}

void SyntheticTrace::Line(const std::string& text) { body_ << text << '\n'; }

std::string Sampled(const std::string& vcd, double periodUs, double phaseUs) {
  const auto period = std::llround(periodUs * 1000);
  const auto phase = std::llround(phaseUs * 1000);
  std::istringstream in(vcd);
  std::string sampled;
  bool body = false;
  for (std::string line; std::getline(in, line);) {
    if (body && line.starts_with('#')) {
      const long long time = std::stoll(line.substr(1)) + phase;
      line = "#" + std::to_string((time + period - 1) / period * period);
    }
    body = body || line.starts_with("$enddefinitions");
    sampled += line + "\n";
  }
  return sampled;
}

std::vector<std::uint8_t> WithErrorByte(std::initializer_list<std::uint8_t> bytes) {
  std::vector<std::uint8_t> all(bytes);
  std::uint8_t check = 0;
  for (const auto byte : bytes) check ^= byte;
  all.push_back(check);
  return all;
}

track::decode::DecodeOptions Exact() {
  track::decode::DecodeOptions options;
  options.samplePeriod = 0;
  return options;
}

std::vector<track::decode::Packet> Packets(const std::string& vcd,
                                           const track::decode::DecodeOptions& options) {
  std::istringstream in(vcd);
  return track::decode::DecodePackets(in, options);
}

std::vector<track::decode::TrackEvent> Events(const std::string& vcd,
                                              const track::decode::DecodeOptions& options) {
  std::istringstream in(vcd);
  return track::decode::DecodeEvents(in, options);
}

}  // namespace decode_testing
