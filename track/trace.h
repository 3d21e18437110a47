#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace track {

// A recording of the lines D0 and D1 as a Value Change Dump that PulseView,
// sigrok-cli and GTKWave open: a timescale of 1 ns, times counted from the
// first write (which stands at #0 with both levels), a time line at the end
// of every stretch written out, so the last level always has a length.
//
// Recording happens on the timing path, so Record only reads the steady
// clock and stores a change in a buffer allocated once. The file is brought
// up to date by WriteOut, which the port calls between packets when the
// buffer fills up and at the end of every operation; the file only grows by
// appending. A write that does not change the lines records nothing, so a
// power cut of a million writes of 0 costs one entry.
//
// With `ackWire`, a third wire, ACK, shows the acknowledgement line of the
// programming track's current sensor as the program read it: it changes
// only where a verify listens, at each reading.
class Trace {
 public:
  // Creates (or empties) the file and writes its header. Throws FileError.
  explicit Trace(std::filesystem::path file, std::size_t capacity = kDefaultCapacity, bool ackWire = false);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void Record(std::uint8_t value) {
    Store(static_cast<std::uint8_t>((value & kLineMask) | (last_ & kAckLine)));
  }

  // The acknowledgement line as just read; never on the timing path.
  void RecordAck(bool active) {
    Store(static_cast<std::uint8_t>((last_ & kLineMask) | (active ? kAckLine : 0)));
  }

  // True when enough has gathered that it should be written out at the next
  // moment between packets.
  bool WantsWriteOut() const { return used_ >= capacity_ / 16; }

  // Appends what has been recorded, then a time line at the present time.
  // Throws FileError when the file cannot be written.
  void WriteOut();

  // The last words of a program stopped by a signal: records a final value
  // and writes everything out. Safe in a signal handler (no allocation, no
  // lock, only write(2) and the clock); a failure is ignored, as nothing is
  // left to report it to.
  void FinishFromSignal(std::uint8_t value) noexcept;

  const std::filesystem::path& file() const { return file_; }

  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

 private:
  static constexpr std::uint8_t kLineMask = 3;
  static constexpr std::uint8_t kAckLine = 4;
  static constexpr int kPackShift = 3;
  static constexpr std::uint8_t kNothingYet = 0x80;  // no line recorded: no bit of the lines set

  void Store(std::uint8_t lines) {
    if (lines == last_) return;
    if (used_ == capacity_) [[unlikely]] WriteOut();
    buffer_[used_] = Pack(Now(), lines);
    // A stop signal may land anywhere in here: the entry is whole before it
    // counts, so the handler always finds whole entries.
    std::atomic_signal_fence(std::memory_order_release);
    ++used_;
    last_ = lines;
  }

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static std::uint64_t Pack(std::int64_t time, std::uint8_t lines) {
    return (static_cast<std::uint64_t>(time) << kPackShift) | lines;
  }
  // Formats and appends the recorded entries; 0 or the errno of a failed
  // write. Allocates nothing.
  int Flush() noexcept;
  int AppendTime(std::int64_t time) noexcept;
  int AppendText(const char* text, std::size_t size) noexcept;
  int Drain() noexcept;

  std::filesystem::path file_;
  int fd_ = -1;
  std::unique_ptr<std::uint64_t[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint8_t last_ = kNothingYet;     // lines of the last write recorded
  std::uint8_t written_ = kNothingYet;  // lines as the file last left them
  std::int64_t origin_ = 0;             // steady-clock time of the first write
  std::int64_t lastTime_ = -1;          // last time line in the file
  char text_[64 * 1024];                // formatted text on its way to the file
  std::size_t textUsed_ = 0;
  bool ackWire_;
};

}  // namespace track
