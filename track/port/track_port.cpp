// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/track_port.h"

#include <cstdio>
#include <exception>

#include "system/after_colon.h"
#include "system/program_name.h"

namespace track {

TrackPort::TrackPort(std::unique_ptr<Port> driver, std::unique_ptr<Trace> trace)
    : driver_(std::move(driver)), trace_(std::move(trace)) {}

TrackPort::~TrackPort() {
  try {
    Release();
  } catch (const std::exception& error) {
    // Nothing above us is left to show it: the program is ending.
    std::fprintf(stderr, "%s : %s\n", sys::ProgramName(), sys::AfterColon(error.what()).c_str());
  }
}

void TrackPort::Open() {
  driver_->Open();
  open_ = true;
}

void TrackPort::CutTrackPower() {
  if (MustCut()) WriteLines(kPowerOff);
}

void TrackPort::CutFromTrap() noexcept {
  const bool cut = MustCut();
  if (cut) driver_->WriteFromTrap(kPowerOff);
  if (trace_) trace_->FinishFromTrap(cut ? std::uint8_t{kPowerOff} : last_);
}

void TrackPort::WriteOutTrace() {
  if (trace_) trace_->WriteOut();
}

void TrackPort::Release() {
  // The driver is closed and the trace written out even when the cut fails;
  // the first failure is then reported.
  std::exception_ptr failure;
  try {
    CutTrackPower();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    WriteOutTrace();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (open_) {
    driver_->Close();
    open_ = false;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace track
