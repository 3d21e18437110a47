// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "track/decode/time_units.h"
#include "track/decode/vcd_tokens.h"

namespace track::decode {

// What a VCD file declares before its values.

// A tick of the file is numerator / denominator picoseconds (the
// denominator is only needed below 1 ps).
// `count` and `unit` are the file's own words ("10 us"), for messages.
struct Timescale {
  std::int64_t numerator = 1000;  // 1 ns when the file does not say
  std::int64_t denominator = 1;
  std::int64_t count = 1;
  std::string unit = "ns";
};

// One $var: `id` is the identifier code its values use (any printable
// characters, any length), `reference` its name, `path` the name with the
// scopes around it ("port.D0"). A vector is declared [left:right]; its value
// text gives the left bit first.
struct VcdVariable {
  std::string id;
  std::string reference;
  std::string path;
  int width = 1;
  bool hasIndex = false;
  int left = 0;
  int right = 0;
};

struct VcdHeader {
  Timescale timescale;
  std::vector<VcdVariable> variables;
};

// Reads up to and with "$enddefinitions $end". $date, $version, $comment and
// any other block are skipped whole. Throws TraceError with the
// cause in French.
VcdHeader ReadVcdHeader(VcdTokens& tokens);

// "10 us", "1ps", "100 fs": the tick of a $timescale. Throws
// TraceError for anything else.
Timescale ParseTimescale(const std::string& text);

}  // namespace track::decode
