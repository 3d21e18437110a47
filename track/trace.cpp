#include "track/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/errno_text.h"
#include "store/file_access.h"
#include "store/held_signals.h"

namespace track {
namespace {

constexpr char kHeaderStart[] =
    "$timescale 1 ns $end\n"
    "$scope module port $end\n"
    "$var wire 1 ! D0 $end\n"
    "$var wire 1 \" D1 $end\n";
constexpr char kAckWire[] = "$var wire 1 # ACK $end\n";
constexpr char kHeaderEnd[] =
    "$upscope $end\n"
    "$enddefinitions $end\n";

[[noreturn]] void ThrowTraceError(const std::filesystem::path& file, const char* doing, int error) {
  throw store::FileError(file.string(), error,
                         std::string("Impossible ") + doing + " la trace " +
                             store::DescribeFile(file) + " : " + store::DescribeErrno(error) + ".");
}

}  // namespace

Trace::Trace(std::filesystem::path file, std::size_t capacity, bool ackWire)
    : file_(std::move(file)), buffer_(new std::uint64_t[capacity]), capacity_(capacity), ackWire_(ackWire) {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowTraceError(file_, "de créer", errno);
  AppendText(kHeaderStart, sizeof kHeaderStart - 1);
  if (ackWire_) AppendText(kAckWire, sizeof kAckWire - 1);
  AppendText(kHeaderEnd, sizeof kHeaderEnd - 1);
  if (const int error = Drain()) ThrowTraceError(file_, "d'écrire", error);
}

Trace::~Trace() {
  if (fd_ >= 0) ::close(fd_);
}

void Trace::WriteOut() {
  // A stop signal waits until the file holds whole lines again.
  const store::HeldStopSignals held;
  if (const int error = Flush()) ThrowTraceError(file_, "d'écrire", error);
}

void Trace::FinishFromSignal(std::uint8_t value) noexcept {
  if (Flush() != 0) return;
  Record(value);  // cannot fill the buffer: it was just emptied
  Flush();
}

int Trace::Flush() noexcept {
  for (std::size_t i = 0; i < used_; ++i) {
    const auto raw = static_cast<std::int64_t>(buffer_[i] >> kPackShift);
    const auto lines = static_cast<std::uint8_t>(buffer_[i] & (kLineMask | kAckLine));
    if (written_ == kNothingYet) origin_ = raw;
    if (const int error = AppendTime(raw - origin_)) return error;
    for (const auto& [bit, id] : {std::pair{1, '!'}, std::pair{2, '"'}, std::pair{4, '#'}}) {
      if (bit == kAckLine && !ackWire_) continue;
      const bool level = (lines & bit) != 0;
      if (written_ == kNothingYet || level != ((written_ & bit) != 0)) {
        const char change[] = {level ? '1' : '0', id, '\n'};
        if (const int error = AppendText(change, sizeof change)) return error;
      }
    }
    written_ = lines;
  }
  used_ = 0;
  if (written_ != kNothingYet) {
    if (const int error = AppendTime(Now() - origin_)) return error;
  }
  return Drain();
}

// Times in the file rise strictly, even when two writes fall in the same
// nanosecond, so no viewer merges two changes into one.
int Trace::AppendTime(std::int64_t time) noexcept {
  if (time <= lastTime_) time = lastTime_ + 1;
  lastTime_ = time;
  char digits[24];
  std::size_t n = sizeof digits;
  digits[--n] = '\n';
  do {
    digits[--n] = static_cast<char>('0' + time % 10);
    time /= 10;
  } while (time > 0);
  digits[--n] = '#';
  return AppendText(digits + n, sizeof digits - n);
}

int Trace::AppendText(const char* text, std::size_t size) noexcept {
  if (textUsed_ + size > sizeof text_) {
    if (const int error = Drain()) return error;
  }
  std::memcpy(text_ + textUsed_, text, size);
  textUsed_ += size;
  return 0;
}

int Trace::Drain() noexcept {
  std::size_t done = 0;
  while (done < textUsed_) {
    const ssize_t n = ::write(fd_, text_ + done, textUsed_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  textUsed_ = 0;
  return 0;
}

}  // namespace track
