#include "track/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "store/errno_text.h"
#include "store/file_access.h"

namespace track {
namespace {

constexpr const char* kHeader =
    "$timescale 1 ns $end\n"
    "$scope module port $end\n"
    "$var wire 1 ! D0 $end\n"
    "$var wire 1 \" D1 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

[[noreturn]] void ThrowTraceError(const std::filesystem::path& file, const char* doing, int error) {
  throw store::FileError(file.string(), error,
                         std::string("Impossible ") + doing + " la trace " +
                             store::DescribeFile(file) + " : " + store::DescribeErrno(error) + ".");
}

}  // namespace

Trace::Trace(std::filesystem::path file, std::size_t capacity)
    : file_(std::move(file)), buffer_(new std::uint64_t[capacity]), capacity_(capacity) {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowTraceError(file_, "de créer", errno);
  text_.reserve(capacity_ * 24);  // the longest entry: a time line and two levels
  Append(kHeader);
}

Trace::~Trace() {
  if (fd_ >= 0) ::close(fd_);
}

void Trace::WriteOut() {
  text_.clear();
  for (std::size_t i = 0; i < used_; ++i) {
    const auto raw = static_cast<std::int64_t>(buffer_[i] >> 2);
    const auto lines = static_cast<std::uint8_t>(buffer_[i] & kLineMask);
    if (written_ == kNothingYet) origin_ = raw;
    AppendTime(raw - origin_);
    for (const auto& [bit, id] : {std::pair{1, '!'}, std::pair{2, '"'}}) {
      const bool level = (lines & bit) != 0;
      if (written_ == kNothingYet || level != ((written_ & bit) != 0)) {
        text_ += level ? '1' : '0';
        text_ += id;
        text_ += '\n';
      }
    }
    written_ = lines;
  }
  used_ = 0;
  if (written_ != kNothingYet) AppendTime(Now() - origin_);
  Append(text_);
}

// Times in the file rise strictly, even when two writes fall in the same
// nanosecond, so no viewer merges two changes into one.
void Trace::AppendTime(std::int64_t time) {
  if (time <= lastTime_) time = lastTime_ + 1;
  lastTime_ = time;
  text_ += '#';
  text_ += std::to_string(time);
  text_ += '\n';
}

void Trace::Append(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowTraceError(file_, "d'écrire", errno);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace track
