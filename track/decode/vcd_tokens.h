// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "track/decode/trace_error.h"
#include "track/decode/vcd_limits.h"

namespace track::decode {

// The words of a VCD file, read block by block. Lines mean nothing in VCD
// (a time and a value may share one, a $var may spread over several), so a
// token is any run of characters that are not blanks; the line number is
// only kept for messages.
class VcdTokens {
 public:
  explicit VcdTokens(std::istream& in);

  // The next token, valid until the next call; false at the end of the file.
  // Throws TraceError (French text, without the file name) when the
  // stream fails or a token is longer than kLongestWord.
  bool Next(std::string_view& token);

  long line() const { return line_; }
  // Bytes of the file taken so far, up to the end of the last token.
  std::uint64_t offset() const { return consumed_ + pos_; }

 private:
  bool Refill();
  bool CarryOver(std::size_t begin, std::string_view& token);
  [[noreturn]] void TooLong() const;

  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  std::istream& in_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t consumed_ = 0;  // bytes of the blocks before this one
  std::string carried_;         // a token cut by the end of a block
  long line_ = 1;
};

}  // namespace track::decode
