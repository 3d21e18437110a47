// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/check_words.h"
#include "track/ack/acknowledgement.h"
#include "track/port/ack_line.h"
#include "track/port_choice.h"

namespace app {

// What the command line asks for. It is read before anything else, so that
// --help and a mistake need no display.
struct Options {
  // How the halves of the track bits are timed: by the monotonic clock, or
  // by the counted Delay loop and the q1 of freq.txt.
  enum class Timing { kClock, kCount };

  track::PortChoice port;
  std::optional<std::filesystem::path> trace;
  Timing timing = Timing::kClock;
  // The status line of the current sensor; none: the decoder is not heard.
  std::optional<track::AckLine> ack;
  // The answers its pulses are taken for (--ack-max).
  track::AnswerLimits answerLimits = track::kDecoderAnswerLimits;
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
