// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace track {

// What a thread spinning on the monotonic clock lost to the machine: every
// jump of more than 2 µs between two consecutive readings. A recording of a
// machine, to learn its periodic interruptions from, or to replay it on a
// model clock.
//
// On disk it is a small CSV file, the same as the recorder outside the
// program writes:
//
//   # stalls of a thread spinning on the monotonic clock for 20 s: start_ns,length_ns (jumps over
//   2 us)
//   start_ns,length_ns
//   3548681,80190
//   ...
//
// (the comment is one line). Times are whole nanoseconds from the first
// clock reading.

struct Stall {
  std::int64_t start = 0;   // ns from the recording's first clock reading
  std::int64_t length = 0;  // ns until the next reading

  bool operator==(const Stall&) const = default;
};

struct StallProfile {
  std::vector<Stall> stalls;  // in time order, none starting before the previous one ends
  std::int64_t duration = 0;  // ns the recording lasted
};

// Reads a profile. Its duration is the one the comment line gives ("for
// 20 s"), or else the end of its last stall. Throws sys::FileError,
// naming the file and the line, for a file it cannot read and for one that
// is not a profile: no header line, a line that is not two whole numbers,
// a negative number, a stall that starts before the previous one ends or
// after the recording's end.
StallProfile ReadStallProfile(const std::filesystem::path& file);

// Writes a profile that ReadStallProfile reads back as it was. The file is
// replaced whole or left as it was (sys::ReplaceFile); a read-only one is
// refused. Throws sys::FileError naming the file.
void WriteStallProfile(const std::filesystem::path& file, const StallProfile& profile);

}  // namespace track
