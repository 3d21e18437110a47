// SPDX-License-Identifier: GPL-3.0-or-later
// The station's command reader over any bytes from a client, in pieces cut
// where the input says: it keeps no more than one command unfinished, makes
// no more readings than bytes, reads the same commands however the bytes
// are cut, and every command it takes holds numbers the track takes, whose
// replies are single lines.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/protocol/command_reader.h"
#include "server/protocol/replies.h"

namespace {

namespace p = server::protocol;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }
bool Cab(int cab) { return Within(cab, p::kLowestCab, p::kHighestCab); }
bool Cv(int cv) { return Within(cv, p::kLowestCv, p::kHighestCv); }
bool Value(int value) { return Within(value, 0, p::kHighestValue); }
bool Bit(int bit) { return Within(bit, 0, p::kHighestBit); }

// One `<…>` and a newline, nothing else.
void CheckLine(const std::string& line) {
  Check(line.size() >= 3 && line.front() == '<' && line.ends_with(">\n"));
  Check(line.find('\n') == line.size() - 1);
}

struct Numbers {
  void operator()(const p::Throttle& c) const {
    Check(Cab(c.cab) && Within(c.speed, p::kEmergencyStop, p::kTopSpeed));
    const int speedByte = p::SpeedByte(c.speed, c.forward);
    Check(Within(speedByte, 0, 255));
    CheckLine(p::CabReply(c.cab, 0, speedByte, 0));
  }
  void operator()(const p::AskCab& c) const { Check(Cab(c.cab)); }
  void operator()(const p::ForgetCab& c) const { Check(!c.cab || Cab(*c.cab)); }
  void operator()(const p::SetFunction& c) const {
    Check(Cab(c.cab) && Within(c.function, 0, p::kHighestFunction));
  }
  void operator()(const p::FunctionGroup& c) const {
    Check(Cab(c.cab) && Value(c.instruction) && (!c.data || Value(*c.data)));
  }
  void operator()(const p::SpeedSteps& c) const { Check(c.steps == 28 || c.steps == 128); }
  void operator()(const p::ReadCv& c) const {
    Check(Cv(c.cv));
    CheckLine(p::CvReply(c.cv, p::kNoAnswer));
  }
  void operator()(const p::VerifyCv& c) const { Check(Cv(c.cv) && Value(c.value)); }
  void operator()(const p::VerifyCvBit& c) const { Check(Cv(c.cv) && Bit(c.bit)); }
  void operator()(const p::WriteCv& c) const {
    Check(Cv(c.cv) && Value(c.value));
    CheckLine(p::CvWrittenReply(c.cv, c.value, c.tag));
  }
  void operator()(const p::WriteCvBit& c) const {
    Check(Cv(c.cv) && Bit(c.bit));
    CheckLine(p::CvBitWrittenReply(c.cv, c.bit, c.value ? 1 : 0, c.tag));
  }
  void operator()(const p::WriteAddress& c) const { Check(Cab(c.address)); }
  void operator()(const p::WriteOnMain& c) const {
    Check(Cab(c.cab) && Cv(c.cv) && Value(c.value));
  }
  void operator()(const p::WriteBitOnMain& c) const { Check(Cab(c.cab) && Cv(c.cv) && Bit(c.bit)); }
  void operator()(const p::Power& c) const { CheckLine(p::PowerReply(c.on, c.target)); }
  template <typename Other>
  void operator()(const Other&) const {}
};

std::vector<p::Reading> ReadInPieces(std::string_view bytes, std::size_t piece) {
  p::CommandReader reader;
  std::vector<p::Reading> readings;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Take(bytes.substr(at, piece), readings);
    Check(reader.pending() <= p::kLongestCommand);
  }
  return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte cuts the rest into pieces of 1 to 256 bytes.
  const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = ReadInPieces(bytes, bytes.size() + 1);
  Check(whole.size() <= bytes.size());
  Check(ReadInPieces(bytes, piece) == whole);
  for (const auto& reading : whole) {
    if (reading) std::visit(Numbers{}, *reading);
  }
  return 0;
}
