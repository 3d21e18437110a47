// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station/station_command.h"

#include <unistd.h>

#include <cstring>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "quendra_version.h"
#include "run/underrun_line.h"
#include "server/client_queues.h"
#include "server/engine.h"
#include "server/engine_input.h"
#include "server/server.h"
#include "store/data_files.h"
#include "system/after_colon.h"
#include "system/file_error.h"
#include "tools/station/station_command_line.h"
#include "tools/station/stop_requests.h"

namespace tools {
namespace {

constexpr const char* kProgram = "quendra-station : ";

// On a serial line: the rate and the cell the device made, and what the
// listening finds it must say of the device, when it does.
void SaySerialLine(track::Station& station, std::ostream& err) {
  const auto say = [&err](const std::string& text) { err << kProgram << text << '\n'; };
  if (const auto rate = station.OpenSerialLine(say)) say(*rate);
}

void ExplainUnplannedExit() {
  constexpr char kText[] =
      "quendra-station : le programme a été arrêté de l'intérieur (exit) pendant qu'il tournait ; "
      "le circuit est coupé.\n";
  if (::write(STDERR_FILENO, kText, sizeof kText - 1) < 0) return;
}

void SayListening(const server::Server& listening, std::ostream& err) {
  err << kProgram << "à l'écoute sur " << listening.where()
      << " (protocole DCC-EX : « DCC++ Ethernet » dans JMRI, mode DCC-EX natif dans Engine "
         "Driver) ; SIGTERM ou Ctrl+C l'arrête\n";
  if (!listening.openToNetwork()) return;
  err << kProgram << "attention : " << listening.where()
      << " est ouvert au réseau. Le protocole n'a pas de mot de passe : toute personne sur ce "
         "réseau peut piloter la voie et programmer les décodeurs.\n";
}

// The engine drives the track from its construction to its destruction,
// which cuts it; the clients are served meanwhile.
void Serve(track::Station& station, server::ClientQueues& queues, server::Server& listening,
           StopRequests& stops, std::ostream& err) {
  {
    server::Engine engine({station.signal(), station.listening(), station.answerLimits()}, queues);
    server::EngineInput input(engine);
    listening.Run(input, stops.fd());
  }
  const int trap = stops.Take();
  const char* name = trap != 0 ? ::sigabbrev_np(trap) : nullptr;
  err << kProgram << "arrêt demandé" << (name ? " (SIG" + std::string(name) + ")" : std::string())
      << " ; le circuit est coupé.\n";
}

int RunStationOnce(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  const std::vector<std::string_view> words(arguments.begin(), arguments.end());
  StationCommandLine line;
  try {
    line = ParseStationCommandLine(words);
  } catch (const sys::InputError& error) {
    err << kProgram << sys::AfterColon(error.what()) << "\nEssayez « quendra-station --help ».\n";
    return kStationRefused;
  }
  if (line.action == StationCommandLine::Action::kHelp) {
    out << StationUsageText();
    return kStationStopped;
  }
  if (line.action == StationCommandLine::Action::kVersion) {
    out << quendra::VersionText("quendra-station");
    return kStationStopped;
  }
  // Before any thread starts: every thread keeps the stops blocked.
  StopRequests stops;
  std::optional<track::Station> station;
  try {
    station.emplace(line.track, StationEndsOfServer(), store::RefuseTraceOverDataFile);
  } catch (const std::exception& error) {
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    return kStationRefused;
  }
  server::ClientQueues queues;
  std::optional<server::Server> listening;
  int status = kStationStopped;
  try {
    listening.emplace(line.listen, queues);
    SayListening(*listening, err);
    SaySerialLine(*station, err);
    if (!line.track.ack) {
      err << kProgram
          << "sans --ack, la voie de programmation n'entend pas les décodeurs : chaque lecture ou "
             "écriture de CV répondra -1.\n";
    }
    Serve(*station, queues, *listening, stops, err);
  } catch (const std::exception& error) {
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    status = kStationFailed;
  }
  try {
    station->port().Release();
  } catch (const std::exception& error) {
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    status = kStationFailed;
  }
  const std::string underruns = run::UnderrunText(station->signal().underruns());
  if (!underruns.empty()) err << kProgram << underruns << '\n';
  if (const track::VirtualDecoder* const decoder = station->virtualDecoder())
    err << kProgram << decoder->Describe() << '\n';
  return status;
}

}  // namespace

track::StationEnds StationEndsOfServer() {
  return {ExplainUnplannedExit, track::BrokenPipe::kFailsTheWrite};
}

int RunStation(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  try {
    return RunStationOnce(arguments, out, err);
  } catch (const sys::SystemError& error) {
    // A stream that failed; the station, if there was one, has cut the
    // track on its way out.
    out.exceptions(std::ios::goodbit);
    err.exceptions(std::ios::goodbit);
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    return kStationFailed;
  }
}

}  // namespace tools
