// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <QApplication>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/display_watch.h"
#include "app/machine_check.h"
#include "app/operations.h"
#include "app/serial_check.h"
#include "quendra_version.h"
#include "store/data_files.h"
#include "system/after_colon.h"
#include "system/file_error.h"
#include "track/station.h"
#include "window/frm_main.h"

namespace app {
namespace {

int RunWindow(track::Station& station, char* programName) {
  // Qt sees no argument of ours: the command line is the program's alone.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication application(qtArgc, qtArgv);
  const WindowDisplayWatch displayWatch;
  const store::DataFolder workingDirectory;
  window::FrmMain frmMain(station.port(), OperationsOn(station, workingDirectory));
  frmMain.show();
  return QApplication::exec();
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
    case CommandLine::Action::kCheck:
      if (line.options.track.port.serialLine())
        return RunSerialLineCheck(line.check, line.options.track);
      return RunMachineCheck(line.check, argv[0]);
    case CommandLine::Action::kRun: break;
  }

  std::optional<track::Station> station;
  try {
    station.emplace(line.options.track, track::StationEnds{ExplainUnplannedExit},
                    store::RefuseTraceOverDataFile);
  } catch (const sys::InputError& error) {
    SayRefused(error.what());
    return kExitRefused;
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
    return kExitRefused;
  }
  const int status = RunWindow(*station, argv[0]);
  try {
    station->port().Release();
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
  }
  return status;
}

}  // namespace app
