// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "track/ack/acknowledgement.h"
#include "track/track_options.h"

namespace tools {

// One command of quendra-cv, as the user gave it; several run one after
// another on one power-up of the programming track.
struct CvStep {
  enum class Kind { kRead, kWrite, kAddress, kDump };
  Kind kind = Kind::kRead;
  int cv = 0;              // read and write
  std::uint8_t value = 0;  // write
  int address = 0;         // address

  bool operator==(const CvStep&) const = default;
};

struct CvCommandLine {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  track::TrackOptions track;  // --ack is always there for kRun
  bool json = false;
  std::vector<CvStep> steps;
};

// The arguments after the program's name. Throws sys::InputError, its
// message in French, for anything refused: an option unknown or misused, a
// command unknown, a CV outside 1 to 1024, a value above 255, a write to
// the read-only CV 7 or 8, an address outside 1 to 10239, no --ack.
// Nothing is sent before the whole line is read.
CvCommandLine ParseCvCommandLine(std::span<const std::string_view> arguments);

// The French usage text of --help, which names the version.
std::string CvUsageText();

}  // namespace tools
