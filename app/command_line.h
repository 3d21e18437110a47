#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "track/ack_line.h"
#include "track/port_choice.h"

namespace app {

// What the command line asks for. It is read before anything else, so that
// --help and a mistake need no display.
struct Options {
  track::PortChoice port;
  std::optional<std::filesystem::path> trace;
  // The status line of the current sensor; none: the decoder is not heard.
  std::optional<track::AckLine> ack;
};

struct CommandLine {
  enum class Action { kRun, kHelp, kRefuse };
  Action action = Action::kRun;
  Options options;
  std::string error;  // with kRefuse: why, in French, for the user
};

// The arguments after the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The French usage text of --help.
std::string UsageText();

}  // namespace app
