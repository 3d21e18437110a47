// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/vcd_tokens.h"

#include <cerrno>
#include <stdexcept>
#include <string>

#include "system/errno_text.h"

namespace track::decode {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

VcdTokens::VcdTokens(std::istream& in) : in_(in), block_(new char[kBlockSize]) {}

bool VcdTokens::Next(std::string_view& token) {
  for (;;) {
    while (pos_ < size_ && IsBlank(block_[pos_])) {
      if (block_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ < size_) break;
    if (!Refill()) return false;
  }
  const std::size_t begin = pos_;
  while (pos_ < size_ && !IsBlank(block_[pos_])) ++pos_;
  if (pos_ - begin > kLongestWord) TooLong();
  if (pos_ < size_) {
    token = std::string_view(block_.get() + begin, pos_ - begin);
    return true;
  }
  return CarryOver(begin, token);
}

// The token runs into the next block: gather it in carried_.
bool VcdTokens::CarryOver(std::size_t begin, std::string_view& token) {
  carried_.assign(block_.get() + begin, pos_ - begin);
  while (Refill()) {
    std::size_t end = 0;
    while (end < size_ && !IsBlank(block_[end]) && carried_.size() + end <= kLongestWord) ++end;
    carried_.append(block_.get(), end);
    pos_ = end;
    if (carried_.size() > kLongestWord) TooLong();
    if (end < size_) break;
  }
  token = carried_;
  return true;
}

void VcdTokens::TooLong() const {
  throw TraceError("ligne " + std::to_string(line_) + " : un mot de plus de " +
                   std::to_string(kLongestWord / 1024) + " Kio, ce n'est pas une trace VCD");
}

bool VcdTokens::Refill() {
  consumed_ += size_;
  in_.read(block_.get(), static_cast<std::streamsize>(kBlockSize));
  size_ = static_cast<std::size_t>(in_.gcount());
  pos_ = 0;
  if (in_.bad()) throw TraceError(errno != 0 ? sys::DescribeErrno(errno) : "erreur de lecture");
  return size_ > 0;
}

}  // namespace track::decode
