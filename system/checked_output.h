// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace sys {

// Standard output or standard error for a program that checks every write
// it makes there (with SIGPIPE ignored): each insertion goes out at once,
// and a write that fails (the reader of a pipe gone, a full disk) throws
// SystemError naming the stream, with its errno, from the insertion itself.
// Once failed, the stream writes nothing more; a program that then turns its
// exceptions off (exceptions(goodbit)) can say the error on the other
// stream without a second throw.
class CheckedOutput final : public std::ostream {
 public:
  // `name`: the stream as a message names it ("la sortie standard").
  CheckedOutput(int fd, std::string name);
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

 private:
  class Buffer final : public std::streambuf {
   public:
    Buffer(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;

   private:
    int fd_;
    std::string name_;
    bool failed_ = false;
  };

  Buffer buffer_;
};

// The names of the two streams, as messages name them.
inline constexpr const char* kStandardOutput = "la sortie standard";
inline constexpr const char* kStandardError = "la sortie d'erreur";

}  // namespace sys
