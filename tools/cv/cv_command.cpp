// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_command.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include "programming/service_mode/service_track.h"
#include "quendra_version.h"
#include "run/underrun_line.h"
#include "system/after_colon.h"
#include "system/file_error.h"
#include "system/french_numbers.h"
#include "system/monotonic_clock.h"
#include "tools/cv/cv_report.h"
#include "tools/cv/cv_session.h"
#include "track/signal/good_packets.h"

namespace tools {
namespace {

constexpr const char* kProgram = "quendra-cv : ";

// exit() called from inside while the track may be powered.
void ExplainUnplannedExit() {
  constexpr char kText[] =
      "quendra-cv : le programme a été arrêté de l'intérieur (exit) pendant qu'il tournait ; le "
      "circuit est coupé.\n";
  if (::write(STDERR_FILENO, kText, sizeof kText - 1) < 0) return;
}

void SaySpoiltPackets(std::ostream& err, std::int64_t spoilt) {
  if (spoilt == 0) return;
  err << kProgram << sys::FrenchWhole(spoilt)
      << (spoilt == 1 ? " paquet parti abîmé (retardé par la machine), envoyé de nouveau\n"
                      : " paquets partis abîmés (retardés par la machine), envoyés de nouveau\n");
}

// Once a write to one of the streams has failed, what is left to say goes
// where it still can, and a second failure throws no more.
void StopCheckingWrites(std::ostream& out, std::ostream& err) {
  out.exceptions(std::ios::goodbit);
  err.exceptions(std::ios::goodbit);
}

void SayUnderruns(std::ostream& err, std::int64_t underruns) {
  const std::string text = run::UnderrunText(underruns);
  if (!text.empty()) err << kProgram << text << '\n';
}

// On a serial line: the rate and the cell the device made, and what the
// listening finds it must say of the device, when it does.
void SaySerialLine(track::Station& station, std::ostream& err) {
  const auto say = [&err](const std::string& text) { err << kProgram << text << '\n'; };
  if (const auto rate = station.OpenSerialLine(say)) say(*rate);
}

}  // namespace

track::StationEnds CvStationEnds() {
  return {ExplainUnplannedExit, track::BrokenPipe::kFailsTheWrite};
}

int RunCvCommands(const CvCommandLine& line, track::Station& station,
                  const store::DataFolder& folder, std::ostream& out, std::ostream& err) {
  CvTextReport text(out, err);
  CvJsonReport json(out, err);
  CvReport& report = line.json ? static_cast<CvReport&>(json) : text;
  service_mode::ServiceTrack service(station.signal(), *station.listening(),
                                     line.track.answerLimits);
  sys::MonotonicClock clock;
  CvSession session(service, report, folder, clock);
  int status = kCvAllConfirmed;
  try {
    SaySerialLine(station, err);
    status = session.Run(line.steps) ? kCvAllConfirmed : kCvDecoderFailed;
  } catch (const std::exception& error) {
    StopCheckingWrites(out, err);
    out.flush();
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    status = kCvTrackFailed;
  }
  SaySpoiltPackets(err, station.signal().spoiltPackets());
  SayUnderruns(err, station.signal().underruns());
  try {
    station.port().Release();
  } catch (const std::exception& error) {
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    status = kCvTrackFailed;
  }
  if (const track::VirtualDecoder* const decoder = station.virtualDecoder())
    err << kProgram << decoder->Describe() << '\n';
  out.flush();
  return status;
}

namespace {

int RunCvCommandOnce(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  const std::vector<std::string_view> words(arguments.begin(), arguments.end());
  CvCommandLine line;
  try {
    line = ParseCvCommandLine(words);
  } catch (const sys::InputError& error) {
    err << kProgram << sys::AfterColon(error.what()) << "\nEssayez « quendra-cv --help ».\n";
    return kCvRefused;
  }
  if (line.action == CvCommandLine::Action::kHelp) {
    out << CvUsageText();
    return kCvAllConfirmed;
  }
  if (line.action == CvCommandLine::Action::kVersion) {
    out << quendra::VersionText("quendra-cv");
    return kCvAllConfirmed;
  }
  std::optional<track::Station> station;
  try {
    station.emplace(line.track, CvStationEnds(), store::RefuseTraceOverDataFile);
  } catch (const std::exception& error) {
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    return kCvRefused;
  }
  const store::DataFolder workingDirectory;
  return RunCvCommands(line, *station, workingDirectory, out, err);
}

}  // namespace

int RunCvCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  try {
    return RunCvCommandOnce(arguments, out, err);
  } catch (const sys::SystemError& error) {
    // A stream that failed outside the commands (the help, the last lines);
    // the station, if there was one, has cut the track on its way out.
    StopCheckingWrites(out, err);
    err << kProgram << sys::AfterColon(error.what()) << '\n';
    return kCvTrackFailed;
  }
}

}  // namespace tools
