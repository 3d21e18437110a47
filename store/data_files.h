// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dcc/bit_cells.h"

namespace store {

// The two files that carry values from one operation to the next: the
// locomotive address (eight cells, one a line) and the delay count q1 (one
// value). Both are decimal text with CR LF line ends and nothing after the
// last line. They are read afresh by every operation that needs them and are
// never held open.
//
// Readers take only the lines they need and ignore the rest; they accept LF
// alone, blanks around a number and a UTF-8 byte order mark, and refuse
// anything that is not a number in range. Writers replace a file whole: the
// new text goes to a file beside it that is then renamed over it, so a
// failure or a crash leaves either the old file or the new one.
inline constexpr const char* kAddressFile = "loco1.txt";
inline constexpr const char* kDelayCountFile = "freq.txt";

class DataFolder {
 public:
  // An empty folder means the working directory, where the files lie by
  // their bare names.
  explicit DataFolder(std::filesystem::path folder = {});

  dcc::BitCells ReadAddressCells() const;
  // Refuses a read-only loco1.txt, as the address entry must; creates a
  // missing one.
  void WriteAddressCells(const dcc::BitCells& cells) const;
  // Gives the owner write permission back (the address entry's "set the
  // attributes to normal"). Fails when the file is missing.
  void MakeAddressFileWritable() const;

  // q1 as stored; it may hold a fraction when written by hand.
  double ReadDelayCount() const;
  // Gives write permission back first, then replaces the file; creates it
  // when missing so that a count found by a long search is never lost.
  void WriteDelayCount(std::int64_t count) const;

  std::filesystem::path PathOf(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

// The data file of `folder` that `path` names, however it is spelt (another
// route to the same folder, a link to the file): kAddressFile or
// kDelayCountFile, or nullptr for any other file. The file need not exist.
const char* DataFileAt(const DataFolder& folder, const std::filesystem::path& path);

// An output a program writes where the user says (a trace, the check's
// profile or picture) as its messages name it, with a name to suggest:
// {"la trace", "trace.vcd"}.
struct OutputName {
  std::string_view what;
  std::string_view example;
};

// The one guard of the data files against the outputs: throws
// sys::InputError, naming the file and what it keeps, when `path` names a
// data file of `folder` (DataFileAt), which the output would replace.
// Writes nothing. Every output is checked here before its file is opened.
void RefuseDataFile(const std::filesystem::path& path, const OutputName& output,
                    const DataFolder& folder = DataFolder());

// The station's guard of its trace (track::Station): RefuseDataFile of the
// working directory, naming the trace.
void RefuseTraceOverDataFile(const std::filesystem::path& trace);

// The text of an address file and of a delay-count file, byte for byte.
std::string AddressFileText(const dcc::BitCells& cells);
std::string DelayCountFileText(std::int64_t count);

}  // namespace store
