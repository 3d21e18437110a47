// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "track/port/port.h"
#include "track/trace/trace.h"

namespace track {

// The program's one way to the hardware: every change of the track signal or
// of a test level is one WriteLines. The driver is opened at the first write,
// so the window opens even where no port can be had, and a failure shows up
// at the operation that needed the port. When the port is let go, and on
// every exit the program can catch, it writes 0 first if the last value may
// have powered the track; a 1 left by the test button stays, as the user
// asked for it.
class TrackPort {
 public:
  explicit TrackPort(std::unique_ptr<Port> driver, std::unique_ptr<Trace> trace = nullptr);
  ~TrackPort();
  TrackPort(const TrackPort&) = delete;
  TrackPort& operator=(const TrackPort&) = delete;

  // Puts the value on the lines before it returns. On the timing path: a
  // driver write, a store of the value and, with a trace, a clock reading
  // and an entry in its ring.
  void WriteLines(std::uint8_t value) {
    if (!open_) [[unlikely]]
      Open();
    // The value is noted before it goes out, so a stop trap that lands in
    // between still knows the track may be powered.
    last_ = value;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    driver_->Write(value);
    if (trace_) trace_->Record(value);
  }

  // The status register, for a verify listening to the decoder's answer;
  // never on the timing path. Opens the driver like a write.
  std::uint8_t ReadStatus() {
    if (!open_) Open();
    return driver_->ReadStatus();
  }

  // Notes the acknowledgement line as just read in the trace, if any.
  void RecordAck(bool active) {
    if (trace_) trace_->RecordAck(active);
  }

  // While an operation runs, every way it can end must leave the lines at 0
  // (the calibration's test level D0 included) or at the level the user
  // had chosen with the test buttons before it; outside of one the lines
  // keep what the user chose.
  class OperationRunning {
   public:
    explicit OperationRunning(TrackPort& port) : port_(port) {
      port_.operationRunning_ = true;
      port_.userLevel_ = port_.last_;
    }
    ~OperationRunning() { port_.operationRunning_ = false; }
    OperationRunning(const OperationRunning&) = delete;
    OperationRunning& operator=(const OperationRunning&) = delete;

   private:
    TrackPort& port_;
  };

  // Writes 0 if the track may be powered, or, while an operation runs, if
  // the lines are not where the user left them.
  void CutTrackPower();

  // The same from a stop-trap handler, then the trace written out whole:
  // safe at any moment, also in the middle of a write.
  void CutFromTrap() noexcept;

  // Brings the trace file up to date (at the end of an operation), waiting
  // for its writer.
  void WriteOutTrace();

  // Cuts the track power, brings the trace up to date and closes the
  // driver; the next write opens it again.
  void Release();

  // Opens the driver now, as the first write would: for a signal that
  // hands its bytes to the device itself before the power goes on.
  void EnsureOpen() {
    if (!open_) Open();
  }

  // The trace, for a signal whose line changes are computed rather than
  // written here; null without --trace.
  Trace* trace() { return trace_.get(); }

  bool open() const { return open_; }
  std::uint8_t last() const { return last_; }
  Port& driver() { return *driver_; }

 private:
  void Open();
  bool MustCut() const {
    return open_ && ((last_ & kTrackPowerLine) != 0 || (operationRunning_ && last_ != userLevel_));
  }

  std::unique_ptr<Port> driver_;
  std::unique_ptr<Trace> trace_;
  bool open_ = false;
  bool operationRunning_ = false;
  std::uint8_t userLevel_ = 0;  // the lines when the running operation began
  std::uint8_t last_ = 0;
};

}  // namespace track
