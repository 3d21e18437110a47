// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tools {

// quendra-decode: what a decoder on the track receives from a trace.
// `arguments` are the words after the program's name. Returns the exit
// status: 0 when every packet was good, 1 when some were bad or there was
// none, 2 when the trace could not be read or the command line is wrong.
int RunDecodeCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

inline constexpr int kAllGood = 0;
inline constexpr int kSomeBad = 1;
inline constexpr int kUnreadable = 2;

}  // namespace tools
