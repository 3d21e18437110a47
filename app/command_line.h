#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "track/port_choice.h"

namespace app {

// What the command line asks for. It is read before anything else, so that
// --help and a mistake need no display.
struct Options {
  track::PortChoice port;
  std::optional<std::filesystem::path> trace;
};

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  Options options;
  std::string error;  // with kRefuse: why, in French, for the user
};

// The arguments after the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The French usage text of --help, which names the version.
std::string UsageText();

}  // namespace app
