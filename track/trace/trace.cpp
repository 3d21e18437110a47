// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/trace/trace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "system/file_error.h"
#include "system/french_numbers.h"

namespace track {
namespace {

// First in the header: the viewers skip it, and nothing follows the header
// but values and times.
constexpr char kComputedTimesNote[] =
    "$comment Ligne série : les temps de ce fichier sont calculés à partir du débit et des "
    "écritures du programme, ils ne sont pas mesurés. $end\n";
constexpr char kHeaderStart[] =
    "$timescale 1 ns $end\n"
    "$scope module port $end\n"
    "$var wire 1 ! D0 $end\n"
    "$var wire 1 \" D1 $end\n";
constexpr char kAckWire[] = "$var wire 1 # ACK $end\n";
constexpr char kHeaderEnd[] =
    "$upscope $end\n"
    "$enddefinitions $end\n";

// How long a stopped program waits for the writer to finish the file.
constexpr int kFinishWaitMilliseconds = 1000;

[[noreturn]] void ThrowTraceError(const std::filesystem::path& file, const char* doing, int error) {
  sys::ThrowFromErrno<sys::FileError>(
      file.string(), std::string(doing) + " la trace " + sys::DescribeFile(file), error);
}

int WriteAll(int fd, const char* text, std::size_t size) noexcept {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Every page of the ring is written once now, so the timing path never
// takes a page fault on it.
void TouchPages(std::uint64_t* buffer, std::size_t size) {
  constexpr std::size_t kEntriesPerPage = 4096 / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < size; i += kEntriesPerPage) {
    reinterpret_cast<volatile std::uint64_t*>(buffer)[i] = 0;
  }
}

}  // namespace

Trace::Trace(std::filesystem::path file, std::size_t capacity, std::chrono::milliseconds drainEvery,
             bool ackWire, TraceTimes times)
    : file_(std::move(file)),
      drainEvery_(drainEvery),
      capacity_(std::bit_ceil(capacity)),
      ackWire_(ackWire) {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowTraceError(file_, "de créer", errno);
  const std::string header = (times == TraceTimes::kComputedFromRate ? kComputedTimesNote : "") +
                             std::string(kHeaderStart) + (ackWire_ ? kAckWire : "") + kHeaderEnd;
  if (const int error = WriteAll(fd_, header.data(), header.size())) {
    ::close(fd_);
    ThrowTraceError(file_, "d'écrire", error);
  }
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    const int error = errno;
    ::close(fd_);
    ThrowTraceError(file_, "de préparer l'écriture de", error);
  }
  buffer_.reset(new std::uint64_t[capacity_]);
  TouchPages(buffer_.get(), capacity_);
  // The stop handler never runs on the writer, so it can wait for it.
  writer_ = std::make_unique<sys::BackgroundThread>([this] { WriterLoop(); });
}

Trace::~Trace() {
  closing_.store(true);
  Wake();
  writer_.reset();
  ::close(wakeFd_);
  ::close(fd_);
}

bool Trace::Room(std::uint64_t head) {
  if (!stopped_) {
    tailSeen_ = tail_.load(std::memory_order_acquire);
    if (head - tailSeen_ < capacity_) return true;
    stopped_ = true;
    stoppedAt_.store(Now(), std::memory_order_relaxed);
  }
  lost_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void Trace::WriteOut() {
  if (finished_.load()) return;
  const std::uint64_t ticket = writeOutsAsked_.fetch_add(1) + 1;
  Wake();
  std::unique_lock lock(mutex_);
  writtenOut_.wait(lock, [&] { return writeOutsDone_ >= ticket; });
  if (const int error = writeError_.exchange(0)) ThrowTraceError(file_, "d'écrire", error);
  if (const std::uint64_t lost = lost_.load()) {
    const std::int64_t milliseconds = (stoppedAt_.load() - origin_) / 1'000'000;
    throw sys::FileError(
        file_.string(), 0,
        "La trace " + sys::DescribeFile(file_) + " s'arrête à " +
            sys::FrenchDecimal(static_cast<double>(milliseconds) / 1000, 3) +
            " s : son fichier n'a pas suivi le signal, et " +
            sys::FrenchWhole(static_cast<long long>(lost)) +
            " changements des lignes n'y sont pas. Le signal lui-même n'en a pas été retardé.");
  }
}

void Trace::FinishFromTrap(std::uint8_t value) noexcept {
  // A fault on the writer thread itself: nobody is left to write.
  if (writerTid_.load() == ::gettid()) return;
  Record(value);
  finishAsked_.store(true);
  Wake();
  const timespec millisecond{0, 1'000'000};
  for (int i = 0; i < kFinishWaitMilliseconds && !finished_.load(); ++i) {
    ::nanosleep(&millisecond, nullptr);
  }
}

void Trace::Wake() noexcept {
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

void Trace::WriterLoop() {
  writerTid_.store(::gettid());
  for (;;) {
    WaitForWork();
    // Read before taking, so that the handler's own last entry is taken.
    const bool finishing = finishAsked_.load();
    const bool closing = closing_.load();
    const std::uint64_t asked = writeOutsAsked_.load();
    TakeRecorded();
    if (finishing || closing || asked != writeOutsDone_) AppendTimeLine();
    Drain();
    if (finishing) {
      finished_.store(true);
      return;
    }
    if (asked != writeOutsDone_) {
      {
        const std::lock_guard lock(mutex_);
        writeOutsDone_ = asked;
      }
      writtenOut_.notify_all();
    }
    if (closing) return;
  }
}

void Trace::WaitForWork() {
  pollfd wake{wakeFd_, POLLIN, 0};
  if (::poll(&wake, 1, static_cast<int>(drainEvery_.count())) > 0) {
    std::uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
  }
}

void Trace::TakeRecorded() {
  const std::uint64_t head = head_.load(std::memory_order_acquire);
  for (std::uint64_t i = tail_.load(std::memory_order_relaxed); i < head; ++i) {
    WriteEntry(buffer_[i & (capacity_ - 1)]);
  }
  tail_.store(head, std::memory_order_release);
}

void Trace::WriteEntry(std::uint64_t entry) {
  const auto raw = static_cast<std::int64_t>(entry >> kPackShift);
  const auto lines = static_cast<std::uint8_t>(entry & (kLineMask | kAckLine));
  if (written_ == kNothingYet) origin_ = raw;
  AppendTime(raw - origin_);
  for (const auto& [bit, id] : {std::pair{1, '!'}, std::pair{2, '"'}, std::pair{4, '#'}}) {
    if (bit == kAckLine && !ackWire_) continue;
    const bool level = (lines & bit) != 0;
    if (written_ == kNothingYet || level != ((written_ & bit) != 0)) {
      const char change[] = {level ? '1' : '0', id, '\n'};
      AppendText(change, sizeof change);
    }
  }
  written_ = lines;
}

void Trace::AppendTimeLine() {
  if (written_ != kNothingYet) AppendTime(Now() - origin_);
}

// Times in the file rise strictly, even when two writes fall in the same
// nanosecond, so no viewer merges two changes into one.
void Trace::AppendTime(std::int64_t time) {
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
  AppendText(digits + n, sizeof digits - n);
}

void Trace::AppendText(const char* text, std::size_t size) {
  if (textUsed_ + size > sizeof text_) Drain();
  std::memcpy(text_ + textUsed_, text, size);
  textUsed_ += size;
}

// A failed write loses its text but not the ring: the recording goes on,
// and WriteOut reports the first failure.
void Trace::Drain() {
  if (textUsed_ == 0) return;
  if (const int error = WriteAll(fd_, text_, textUsed_)) {
    int none = 0;
    writeError_.compare_exchange_strong(none, error);
  }
  textUsed_ = 0;
}

}  // namespace track
