// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The trace room (track/trace/): every write of the port kept with its time,
// in memory while the track is driven and written out as a VCD file by a
// thread of its own. It knows nothing of ports or packets: only lines and
// times.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "system/background_thread.h"
#include "system/monotonic_clock.h"

namespace track {

// A recording of the lines D0 and D1 as a Value Change Dump that PulseView,
// sigrok-cli and GTKWave open: a timescale of 1 ns, times counted from the
// first write (which stands at #0 with both levels), and a time line at the
// end of every stretch brought up to date, so the last level has a length.
//
// Recording must not change the signal it records, so the timing path only
// reads the steady clock and appends a change to a ring allocated and
// touched once; it makes no system call and takes no lock. A writer thread
// of the trace's own wakes every few milliseconds, takes what was appended
// and writes it to the file, which only grows by appending. A write that
// does not change the lines records nothing, so a power cut of a million
// writes of 0 costs one entry.
//
// If the file ever falls so far behind that the ring is full, the recording
// stops there for good rather than leave a hole that would read as a held
// level; the trace keeps what it had, and every WriteOut from then on says
// so. Write failures are kept until WriteOut reports them.
//
// With `ackWire`, a third wire, ACK, shows the acknowledgement line of the
// programming track's current sensor as the program read it: it changes
// only where a verify listens, at each reading. Both go through the one
// ring, from the thread that drives the track.
//
// Where the times come from: on the parallel port each is the clock read
// at the write; on a serial line the signal computes when the UART puts
// each change on the wire from the rate and its writes, and the header
// says so, for whoever reads the file.
enum class TraceTimes : std::uint8_t { kMeasured, kComputedFromRate };

class Trace {
 public:
  // Creates (or empties) the file and writes its header. Throws FileError.
  explicit Trace(std::filesystem::path file, std::size_t capacity = kDefaultCapacity,
                 std::chrono::milliseconds drainEvery = kDefaultDrainEvery, bool ackWire = false,
                 TraceTimes times = TraceTimes::kMeasured);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void Record(std::uint8_t value) {
    Store(static_cast<std::uint8_t>((value & kLineMask) | (last_ & kAckLine)));
  }

  // The lines as they will stand, or stood, at `time` on the steady clock,
  // for a signal that knows when its device puts each change on the wire.
  // Times must not go back, from this and from Record alike.
  void RecordAt(std::uint8_t value, std::int64_t time) {
    StoreAt(static_cast<std::uint8_t>((value & kLineMask) | (last_ & kAckLine)), time);
  }

  // The acknowledgement line as just read; never on the timing path.
  void RecordAck(bool active) {
    Store(static_cast<std::uint8_t>((last_ & kLineMask) | (active ? kAckLine : 0)));
  }

  // Waits until the file holds everything recorded so far, then a time line
  // at the present time. Throws FileError when the file could not be
  // written, or when the recording had to stop.
  void WriteOut();

  // The last words of a program stopped by a trap: records a final value,
  // has the writer write everything out and waits for it a bounded time.
  // Safe in a trap handler on any thread (atomics, write(2) and
  // nanosleep); a failure is ignored, as nothing is left to report it to.
  void FinishFromTrap(std::uint8_t value) noexcept;

  const std::filesystem::path& file() const { return file_; }

  // A power of two: about a minute of signal.
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
  static constexpr std::chrono::milliseconds kDefaultDrainEvery{10};

 private:
  static constexpr std::uint8_t kLineMask = 3;
  static constexpr std::uint8_t kAckLine = 4;
  static constexpr int kPackShift = 3;
  static constexpr std::uint8_t kNothingYet = 0x80;  // no line recorded: no bit of the lines set

  // The clock is read only once the entry is sure to be made, as late as
  // it can be: on the timing path that is right after the write.
  void Store(std::uint8_t lines) {
    StoreTimed(lines, [] { return Now(); });
  }
  void StoreAt(std::uint8_t lines, std::int64_t time) {
    StoreTimed(lines, [time] { return time; });
  }
  template <class TimeOfEntry>
  void StoreTimed(std::uint8_t lines, TimeOfEntry timeOfEntry) {
    if (lines == last_) return;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tailSeen_ == capacity_) [[unlikely]] {
      if (!Room(head)) {
        last_ = lines;
        return;
      }
    }
    buffer_[head & (capacity_ - 1)] = Pack(timeOfEntry(), lines);
    // A stop trap may land anywhere in here: an entry counts only once it
    // is whole, and the handler's own entry then takes its place.
    head_.store(head + 1, std::memory_order_release);
    last_ = lines;
  }

  static std::int64_t Now() { return sys::MonotonicClock{}.Now(); }
  static std::uint64_t Pack(std::int64_t time, std::uint8_t lines) {
    return (static_cast<std::uint64_t>(time) << kPackShift) | lines;
  }
  // Whether the ring has room after all; when it has none, the recording
  // stops.
  bool Room(std::uint64_t head);

  // The writer thread and what only it touches.
  void WriterLoop();
  void Wake() noexcept;
  void WaitForWork();
  void TakeRecorded();
  void WriteEntry(std::uint64_t entry);
  void AppendTimeLine();
  void AppendTime(std::int64_t time);
  void AppendText(const char* text, std::size_t size);
  void Drain();

  std::filesystem::path file_;
  int fd_ = -1;
  int wakeFd_ = -1;  // an eventfd the writer sleeps on
  std::chrono::milliseconds drainEvery_;

  // Shared between the timing path and the writer.
  std::unique_ptr<std::uint64_t[]> buffer_;
  std::size_t capacity_;
  std::atomic<std::uint64_t> head_{0};  // entries recorded, ever
  std::atomic<std::uint64_t> tail_{0};  // entries taken by the writer, ever
  std::atomic<std::uint64_t> lost_{0};  // changes not recorded once the ring was full
  std::atomic<std::int64_t> stoppedAt_{0};

  // The timing path's own.
  std::uint64_t tailSeen_ = 0;
  std::uint8_t last_ = kNothingYet;  // lines of the last write recorded
  bool stopped_ = false;

  // Requests to the writer, and its answers.
  std::atomic<std::uint64_t> writeOutsAsked_{0};
  std::uint64_t writeOutsDone_ = 0;  // under mutex_
  std::atomic<bool> finishAsked_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> closing_{false};
  std::atomic<int> writeError_{0};
  std::atomic<int> writerTid_{0};
  std::mutex mutex_;
  std::condition_variable writtenOut_;

  // The writer's own.
  std::uint8_t written_ = kNothingYet;  // lines as the file last left them
  std::int64_t origin_ = 0;             // steady-clock time of the first write
  std::int64_t lastTime_ = -1;          // last time line in the file
  char text_[64 * 1024];                // formatted text on its way to the file
  std::size_t textUsed_ = 0;

  std::unique_ptr<sys::BackgroundThread> writer_;  // started once everything above is ready
  bool ackWire_;
};

}  // namespace track
