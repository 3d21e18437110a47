// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/machine_check.h"

#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>

#include "app/program.h"
#include "check/machine_report.h"
#include "check/picture/machine_picture.h"
#include "check/report_json.h"
#include "check/report_text.h"
#include "store/data_files.h"
#include "system/after_colon.h"
#include "system/file_access.h"
#include "system/file_error.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_recorder.h"

namespace app {
namespace {

// Qt for the picture's fonts, on the offscreen platform whatever the
// environment says: the check needs no display.
class OffscreenQt {
 public:
  explicit OffscreenQt(char* programName)
      : argv_{programName, platformOption_, platformName_, nullptr}, application_(argc_, argv_) {}

 private:
  char platformOption_[10] = "-platform";
  char platformName_[10] = "offscreen";
  int argc_ = 3;
  char* argv_[4];
  QGuiApplication application_;
};

// The progress line on stderr: rewritten in place on a terminal, said
// once elsewhere.
class ProgressLine {
 public:
  ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() {
    if (terminal_ && shown_) std::cerr << "\r\033[K" << std::flush;
  }

  void Measuring(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds total) {
    const auto done = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const auto all = std::chrono::duration_cast<std::chrono::seconds>(total).count();
    if (!terminal_) {
      if (!shown_) std::cerr << "quendra : mesure de la machine pendant " << all << " s…\n";
    } else {
      std::cerr << "\r\033[Kquendra : mesure de la machine, " << done << " s sur " << all
                << ", encore " << all - done << " s" << std::flush;
    }
    shown_ = true;
  }

  void Replaying(std::string_view what) {
    std::cerr << (terminal_ ? "\r\033[K" : "") << "quendra : rejeu de la mesure sous le signal, "
              << what << "…" << (terminal_ ? "" : "\n") << std::flush;
    shown_ = true;
  }

 private:
  bool terminal_;
  bool shown_ = false;
};

constexpr store::OutputName kPictureName{"l'image", "mesure.png"};
constexpr store::OutputName kProfileName{"la mesure", "mesure.csv"};

// Refuses, before anything is measured, a file the check could not write
// or that holds one of the data files.
void CheckOutputs(const CheckOptions& options) {
  if (options.picture) {
    store::RefuseDataFile(*options.picture, kPictureName);
    sys::CheckReplaceable(*options.picture);
  }
  if (options.profile) {
    store::RefuseDataFile(*options.profile, kProfileName);
    sys::CheckReplaceable(*options.profile);
  }
}

bool Granted() {
  const track::RealtimeRun probe;  // the recorder takes its own
  return probe.granted();
}

// Writes the files asked for; answers whether they all are.
bool WriteFiles(const CheckOptions& options, const track::StallProfile& profile,
                const check::MachineReport& report) {
  bool written = true;
  const auto tryWrite = [&](const auto& write) {
    try {
      write();
    } catch (const std::exception& error) {
      std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
      written = false;
    }
  };
  if (options.profile) tryWrite([&] { track::WriteStallProfile(*options.profile, profile); });
  if (options.picture) {
    tryWrite(
        [&] { check::WritePicture(*options.picture, check::DrawMachinePicture(profile, report)); });
  }
  return written;
}

}  // namespace

int RunMachineCheck(const CheckOptions& options, char* programName) {
  std::optional<OffscreenQt> qt;
  check::MachineFacts facts;
  try {
    CheckOutputs(options);
    if (options.picture) qt.emplace(programName);
    facts = check::ReadMachineFacts(Granted());
  } catch (const std::exception& error) {
    std::cerr << "quendra : " << sys::AfterColon(error.what()) << "\n";
    return kExitRefused;
  }
  track::StallProfile profile;
  check::MachineReport report;
  {
    ProgressLine progress;
    track::RecordingPlace place;
    place.processor = facts.signalProcessor;
    progress.Measuring(std::chrono::nanoseconds(0), std::chrono::seconds(options.seconds));
    try {
      profile = track::RecordStalls(
          std::chrono::seconds(options.seconds),
          [&](auto elapsed, auto total) { progress.Measuring(elapsed, total); }, place);
    } catch (const std::exception& error) {
      std::cerr << "\nquendra : " << sys::AfterColon(error.what()) << "\n";
      return kExitRefused;
    }
    report =
        check::ReportOn(profile, facts, [&](std::string_view what) { progress.Replaying(what); });
  }
  const bool written = WriteFiles(options, profile, report);
  std::cout << (options.json ? check::ReportJson(report) : check::ReportText(report));
  if (!options.json) {
    if (options.picture && written) std::cout << "Image : " << options.picture->string() << "\n";
    if (options.profile && written) std::cout << "Mesure : " << options.profile->string() << "\n";
  }
  return written ? check::ExitStatus(report.verdict) : kExitRefused;
}

}  // namespace app
