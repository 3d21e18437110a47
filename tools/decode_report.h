// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "track/decode/decode.h"

namespace tools {

// The two forms quendra-decode writes: lines of French text for a person,
// or JSON Lines for a program (one object per run of identical packets,
// one per power cut, and the timing last when asked for).

class TextReport final : public track::decode::RunListener {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}
  void OnRun(const track::decode::PacketRun& run) override;
  void OnPowerCut(const track::decode::PowerCut& cut) override;

 private:
  std::ostream& out_;
};

class JsonReport final : public track::decode::RunListener {
 public:
  explicit JsonReport(std::ostream& out) : out_(out) {}
  void OnRun(const track::decode::PacketRun& run) override;
  void OnPowerCut(const track::decode::PowerCut& cut) override;

 private:
  std::ostream& out_;
};

// "1234 paquets, dont 2 mauvais ; ..." at the end of the text.
void WriteTextSummary(std::ostream& out, const track::decode::RunGrouper& runs,
                      const track::decode::DecodeResult& result);
void WriteTextTiming(std::ostream& out, const track::decode::TimingSummary& timing);
// The good packets whose preamble falls short of what a command station
// must send: the sender's fault, not a lost packet.
void WriteTextPreambles(std::ostream& out, const track::decode::RunGrouper& runs);
void WriteJsonTiming(std::ostream& out, const track::decode::TimingSummary& timing);

}  // namespace tools
