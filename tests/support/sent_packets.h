// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// What the program sent to the track, read back from one of its own traces
// by what was sent rather than by the limits a decoder on the rails
// applies: the halves of a run are of two lengths, one and three times q1,
// and a half shorter than 1.4 times a one half is half a one. A busy
// machine only ever makes halves longer, and the clock-timed signal never
// takes a zero half below 95 µs when it makes up for one, so this reading
// holds on any machine; the timing itself is for the benchmarks to judge.
//
// A bit is read from the shorter of its two halves: the machine can only
// lengthen a half, and whatever the program does between two bits
// lengthens the high half of the bit before.
struct SentPacket {
  int preamble = 0;
  int zerosBefore = 0;              // zero-bits right before the preamble
  std::vector<std::uint8_t> bytes;  // error byte included
  bool afterPowerCut = false;       // the first packet after the track was off

  bool ErrorByteRight() const;
  std::string Text() const;  // "00000011 01100000 01100011"
};

struct SentTrack {
  std::vector<SentPacket> packets;
  int powerCuts = 0;
  std::string lastLevels;  // D0 then D1 at the end of the trace, "00" when off
};

// Throws std::runtime_error when the trace cannot be read.
SentTrack ReadSentTrack(const std::filesystem::path& trace);

// Packets in runs of identical ones, "text xcount", with a packet whose
// error byte is wrong (a half lengthened past the midpoint) dropped and
// counted in `damaged` instead.
struct PacketRun {
  std::string text;
  int count = 0;
};
std::vector<PacketRun> RunsOf(const std::vector<SentPacket>& packets, int* damaged);

}  // namespace testing_support
