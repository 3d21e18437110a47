// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/checked_output.h"

#include <unistd.h>

#include <cerrno>

#include "system/system_error.h"

namespace sys {

CheckedOutput::CheckedOutput(int fd, std::string name)
    : std::ostream(nullptr), buffer_(fd, std::move(name)) {
  rdbuf(&buffer_);
  // The buffer's error passes through the insertion to the caller.
  exceptions(std::ios::badbit);
}

CheckedOutput::Buffer::int_type CheckedOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize CheckedOutput::Buffer::xsputn(const char* text, std::streamsize size) {
  std::streamsize done = 0;
  while (!failed_ && done < size) {
    const ssize_t n = ::write(fd_, text + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      ThrowFromErrno<SystemError>(name_, "d'écrire sur " + name_, n < 0 ? errno : EIO);
    }
    done += n;
  }
  return size;
}

}  // namespace sys
