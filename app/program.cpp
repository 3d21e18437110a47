#include "app/program.h"

#include <QApplication>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/operations.h"
#include "track/listening.h"
#include "track/stop_signals.h"
#include "track/trace.h"
#include "track/track_port.h"
#include "window/frm_main.h"

namespace app {
namespace {

int RunWindow(track::TrackPort& port, const Options& options, char* programName) {
  // Qt sees no argument of ours: the command line is the program's alone.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication application(qtArgc, qtArgv);
  track::TrackSignal signal(port);
  std::optional<track::TrackListening> listening;
  if (options.ack) listening.emplace(port, signal, *options.ack);
  const store::DataFolder workingDirectory;
  window::FrmMain frmMain(port, MakeOperations(port, signal, workingDirectory, listening ? &*listening : nullptr));
  frmMain.show();
  return QApplication::exec();
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::cout << UsageText();
      return 0;
    case CommandLine::Action::kRefuse:
      std::cerr << "quendra : " << line.error << "\nEssayez « quendra --help ».\n";
      return kExitRefused;
    case CommandLine::Action::kRun:
      break;
  }

  std::unique_ptr<track::Trace> trace;
  if (line.options.trace) {
    try {
      trace = std::make_unique<track::Trace>(*line.options.trace);
    } catch (const std::exception& error) {
      std::cerr << "quendra : " << error.what() << "\n";
      return kExitRefused;
    }
  }
  track::TrackPort port(track::MakePort(line.options.port, line.options.ack.value_or(track::AckLine{})), std::move(trace));
  const track::StopOnSignals stop(port);
  const int status = RunWindow(port, line.options, argv[0]);
  try {
    port.Release();
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << error.what() << "\n";
  }
  return status;
}

}  // namespace app
