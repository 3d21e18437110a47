// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "track/decode/time_units.h"
#include "track/decode/vcd_header.h"
#include "track/decode/vcd_tokens.h"

namespace track::decode {

// The levels of the followed wires from `time` on.
struct LevelStep {
  Picoseconds time = 0;
  std::uint8_t levels = 0;  // bit n set: the wire followed as line n is high
};

// A VCD file read as a stream: the header first, then, for the few wires
// followed, one step each time their levels change. Values may come at any
// time and in any form the format allows (scalars, vectors, inside
// $dumpvars or not); an unknown (x) or floating (z) level counts as low,
// and wires that are not followed cost nothing but the reading. Only the
// current levels are kept, so a trace of any length reads in fixed memory.
//
// Errors are TraceError with the cause in French and the line,
// without the file name, which the caller adds.
class VcdReader {
 public:
  explicit VcdReader(std::istream& in);

  // Follows a wire as line `line` (0 to 7): a scalar by its name ("D0", or
  // with its scopes, "port.D0"), one bit of a vector as "name[i]". False when
  // the file has no such wire; throws when the name is a vector of several
  // bits without one chosen, and names `option`, when given, as the way to
  // choose one ("--signal").
  bool Follow(std::string_view name, int line, std::string_view option = {});

  // The next change of the followed levels; false at the end of the file.
  bool Next(LevelStep& step);

  // The last time the file names: the end of the recording.
  Picoseconds endTime() const { return end_; }
  const Timescale& timescale() const { return header_.timescale; }

 private:
  struct Target {
    std::uint8_t lineMask;
    int bit;  // counted from the right of the value text
  };

  std::int64_t ParseTicks(std::string_view token) const;
  std::string InFileUnit(std::int64_t ticks) const;
  void SkipCommand(std::string_view token);
  void ApplyValue(std::string_view token);
  std::string_view NextWord(const char* what);
  const std::vector<Target>* TargetsOf(std::string_view id) const;
  TraceError Malformed(const std::string& what) const;

  VcdTokens tokens_;
  VcdHeader header_;
  std::array<std::vector<Target>, 128> shortIds_;  // one-character ids, the usual case
  std::unordered_map<std::string, std::vector<Target>> longIds_;
  std::string bits_;  // the value text of the vector being applied
  std::uint8_t levels_ = 0;
  int reported_ = -1;  // levels of the last step, -1 before the first
  bool defined_ = false;
  Picoseconds now_ = 0;
  std::int64_t nowTicks_ = 0;  // now_ as the file writes it
  Picoseconds end_ = 0;
};

}  // namespace track::decode
