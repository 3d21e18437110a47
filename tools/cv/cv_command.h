// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "store/data_files.h"
#include "tools/cv/cv_command_line.h"
#include "track/station.h"

// tools/cv/: quendra-cv, the program that reads and writes the CVs of the
// decoder on the programming track: its command line, the session that
// runs the commands in service mode (programming/service_mode/), what the
// CVs mean, and the two forms of its report. It drives the port as the
// window does, through track/, and cuts the track on every way of ending;
// it knows nothing of the window.

namespace tools {

// The exit statuses.
inline constexpr int kCvAllConfirmed = 0;
inline constexpr int kCvDecoderFailed = 1;  // a decoder did not answer, or did not confirm
inline constexpr int kCvRefused = 2;        // the command line, or a trace that cannot be made
// the port, the trace, loco1.txt, the machine's timing, a write to standard
// output or error (a pipe whose reader has gone)
inline constexpr int kCvTrackFailed = 3;

// quendra-cv: `arguments` are the words after the program's name. Sets up
// the track the command line names, cuts it on every way of ending the
// program can catch, runs the commands and returns the exit status. A write
// to `out` or `err` that throws (sys::CheckedOutput) ends the run with the
// track cut and kCvTrackFailed.
int RunCvCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// The commands of `line` on `station` (which hears the decoder: --ack),
// and what they do in the data files of `folder`: the part of RunCvCommand
// after the set-up, for the tests.
int RunCvCommands(const CvCommandLine& line, track::Station& station,
                  const store::DataFolder& folder, std::ostream& out, std::ostream& err);

// What quendra-cv asks of its station: a closed pipe is an error it reports.
track::StationEnds CvStationEnds();

}  // namespace tools
