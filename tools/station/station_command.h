// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "track/station.h"

// tools/station/: quendra-station, the program that makes the track a
// command station of the DCC-EX text protocol for JMRI and the throttles:
// its command line, its stop traps and its run, which builds the one
// station of track/, the engine and the server of server/. It knows nothing
// of the commands themselves.

namespace tools {

// The exit statuses.
inline constexpr int kStationStopped = 0;  // asked to stop (SIGTERM, SIGINT, SIGHUP)
inline constexpr int kStationRefused = 2;  // the command line, or a trace that cannot be made
inline constexpr int kStationFailed = 3;   // the listening, the port, the trace, a stream

// quendra-station: `arguments` are the words after the program's name.
// Sets up the track and the listening the command line names, serves the
// clients until a stop is asked for, then cuts the track and returns the
// exit status.
int RunStation(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// What quendra-station asks of its station: a closed pipe is an error the
// writes report, never a stop.
track::StationEnds StationEndsOfServer();

}  // namespace tools
