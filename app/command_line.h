// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/check_words.h"
#include "track/track_options.h"

namespace app {

// What the command line asks for. It is read before anything else, so that
// --help and a mistake need no display.
struct Options {
  // The track's, --timing included.
  track::TrackOptions track;
};

struct CommandLine {
  // kCheck: the machine checked before the track (--check), with no
  // window, no port and no track.
  enum class Action { kRun, kCheck, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  Options options;
  CheckOptions check;
  std::string error;  // with kRefuse: why, in French, for the user
};

// The arguments after the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The French usage text of --help, which names the version.
std::string UsageText();

}  // namespace app
