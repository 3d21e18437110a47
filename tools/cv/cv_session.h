// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "programming/service_mode/cv_access.h"
#include "programming/service_mode/service_track.h"
#include "store/data_files.h"
#include "system/clock.h"
#include "tools/cv/cv_command_line.h"
#include "tools/cv/cv_report.h"

namespace tools {

// The commands of one call of quendra-cv, run in order on one power-up of
// the programming track: the packets a decoder wants once powered, then each
// command, then the power cut. Each CV read or written is reported with the
// time left.
//
// What a failure stops: a write, and an address above all, stops the whole
// run at once, as the next one may depend on it (CV 29 must not choose an
// address that was not written). A read that fails is said and the run goes
// on with the next CV, since an older decoder may lack one; unless the line
// itself is at fault (stuck, or answering everything), or nothing has
// answered yet, when there is nobody to ask.
//
// loco1.txt follows the last address the call gave the decoder, once the
// track is cut, so its writing never holds up the signal: it takes one of
// 1 to 15, even when a later command failed, since the decoder has it; it
// is left as it was when that address is beyond what the window drives, or
// was not confirmed to its last write. The report says which.
class CvSession {
 public:
  // `clock` times the questions, for the time left; it outlives the session.
  template <sys::Clock C>
  CvSession(service_mode::ServiceTrack& service, CvReport& report, const store::DataFolder& folder,
            C& clock)
      : CvSession(service, report, folder, ReadClock([&clock] { return clock.Now(); })) {}

  // Whether every CV was read or confirmed. Throws track::TimingLost when
  // the machine spoilt too many packets, sys::FileError when loco1.txt
  // cannot be written; the track is cut first.
  bool Run(std::span<const CvStep> steps);

 private:
  using ReadClock = std::function<std::int64_t()>;
  CvSession(service_mode::ServiceTrack& service, CvReport& report, const store::DataFolder& folder,
            ReadClock clock);

  bool RunStep(const CvStep& step);
  bool Read(int cv);
  bool Write(int cv, std::uint8_t value);
  bool Address(int address);
  bool Dump();

  // Whether the run may go on after this failure of a read.
  bool ReadFailed(const service_mode::CvResult& result, const std::string& what);
  void Done(const std::string& what, int asks);
  void Finish();

  service_mode::ServiceTrack& service_;
  CvReport& report_;
  const store::DataFolder& folder_;
  ReadClock clock_;
  std::int64_t start_ = 0;
  int plannedAsks_ = 0;
  int asksDone_ = 0;
  int plannedCvs_ = 0;
  int cvsDone_ = 0;
  bool anyAnswer_ = false;
  bool allConfirmed_ = true;
  // The last address given, and whether its every write was confirmed.
  struct GivenAddress {
    int address = 0;
    bool confirmed = false;
  };
  std::optional<GivenAddress> lastAddress_;
};

}  // namespace tools
