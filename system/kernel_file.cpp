// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/kernel_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/file_error.h"

namespace sys {
namespace {

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, int error) {
  ThrowFromErrno<FileError>(file.string(), "de lire " + file.string(), error);
}

}  // namespace

std::optional<std::string> KernelFileLine(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  if (fd < 0) ThrowUnreadable(file, errno);
  char text[4096];
  ssize_t n = 0;
  do {
    n = ::read(fd, text, sizeof text);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (n < 0) ThrowUnreadable(file, error);
  const std::string line(text, static_cast<std::size_t>(n));
  return line.substr(0, line.find('\n'));
}

bool WriteKernelSetting(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  ssize_t n = 0;
  do {
    n = ::write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(text.size());
}

}  // namespace sys
