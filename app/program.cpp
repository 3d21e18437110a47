// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <QApplication>
#include <exception>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/display_watch.h"
#include "app/machine_check.h"
#include "app/station.h"
#include "quendra_version.h"
#include "store/data_files.h"
#include "system/after_colon.h"
#include "track/ending/fatal_ends.h"
#include "track/ending/stop_signals.h"
#include "track/trace/trace.h"
#include "window/frm_main.h"

namespace app {
namespace {

int RunWindow(Station& station, char* programName) {
  // Qt sees no argument of ours: the command line is the program's alone.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication application(qtArgc, qtArgv);
  const WindowDisplayWatch displayWatch;
  const store::DataFolder workingDirectory;
  window::FrmMain frmMain(station.port(), station.Operations(workingDirectory));
  frmMain.show();
  return QApplication::exec();
}

// A trace opened over a data file would empty it before the first write.
std::string DataFileRefusal(const char* file) {
  const std::string holds = std::string(file) == store::kAddressFile
                                ? "l'adresse de la loco"
                                : "le compte q1 trouvé par l'étalonnage";
  return "la trace ne peut pas être écrite dans « " + std::string(file) + " » : ce fichier garde " +
         holds + ", que la trace effacerait. Choisissez un autre nom, par exemple « trace.vcd ».";
}

void SayRefused(const std::string& why) {
  std::cerr << "quendra : " << sys::AfterColon(why) << "\nEssayez « quendra --help ».\n";
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::kHelp: std::cout << UsageText(); return 0;
    case CommandLine::Action::kVersion: std::cout << quendra::VersionText("quendra"); return 0;
    case CommandLine::Action::kRefuse: SayRefused(line.error); return kExitRefused;
    case CommandLine::Action::kCheck: return RunMachineCheck(line.check, argv[0]);
    case CommandLine::Action::kRun: break;
  }

  std::unique_ptr<track::Trace> trace;
  if (line.options.trace) {
    if (const char* dataFile = store::DataFileAt(store::DataFolder(), *line.options.trace)) {
      SayRefused(DataFileRefusal(dataFile));
      return kExitRefused;
    }
    try {
      trace = std::make_unique<track::Trace>(*line.options.trace, track::Trace::kDefaultCapacity,
                                             track::Trace::kDefaultDrainEvery,
                                             line.options.ack.has_value());
    } catch (const std::exception& error) {
      std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
      return kExitRefused;
    }
  }
  Station station(line.options, std::move(trace));
  const track::StopOnSignals stop(station.port());
  const track::CutOnFatalEnds crashOrExit(station.port(), ExplainUnplannedExit);
  const int status = RunWindow(station, argv[0]);
  try {
    station.port().Release();
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
  }
  return status;
}

}  // namespace app
