// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "server/listen_address.h"
#include "track/track_options.h"

namespace tools {

struct StationCommandLine {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  track::TrackOptions track;
  server::ListenAddress listen;
};

// The arguments after the program's name. Throws sys::InputError, its
// message in French, for anything refused: an option unknown, given twice
// or misused, a word that is no option, a --listen that is not HOST:PORT.
StationCommandLine ParseStationCommandLine(std::span<const std::string_view> arguments);

// The French usage text of --help, which names the version.
std::string StationUsageText();

}  // namespace tools
