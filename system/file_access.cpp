// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "system/held_traps.h"

namespace sys {
namespace {

constexpr std::size_t kLongestLine = 256;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `target` is the file a link at `path` leads to, named too: the fault may
// lie in its folder rather than in the one the user knows.
[[noreturn]] void ThrowErrno(const std::filesystem::path& path, const char* doing, int error,
                             const std::filesystem::path& target = {}) {
  std::string file = sys::DescribeFile(path);
  if (!target.empty() && target != path) file += ", lien vers " + target.string();
  sys::ThrowFromErrno<sys::FileError>(path.string(), std::string(doing) + " le fichier " + file,
                                      error);
}

// Closes a descriptor at the end of a scope, whatever happens.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_symlink(path, ignored)) return path;
  return std::filesystem::weakly_canonical(path, ignored);
}

void WriteAll(int fd, std::string_view text, const std::filesystem::path& path,
              const std::filesystem::path& target) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(path, "d'écrire", errno, target);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The mode the new file takes, once `path` (leading to `target`) is known
// to be one that may be replaced: the old file's with the owner's write
// permission, or the umask's for a new one.
mode_t ReplacedMode(const std::filesystem::path& path, const std::filesystem::path& target,
                    ReadOnly readOnly) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) ThrowErrno(path, "d'écrire", errno, target);
    return NewFileMode();
  }
  if (S_ISDIR(info.st_mode)) ThrowErrno(path, "d'écrire", EISDIR, target);
  // Read-only to its owner, or to this user: a file of another user that
  // this one may not write is not replaced behind its owner's back, even
  // in a folder this user may write.
  const bool readOnlyFile = (info.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0;
  if (readOnlyFile && readOnly == ReadOnly::kRefuse) {
    throw sys::FileError(path.string(), EACCES,
                         "Impossible d'écrire le fichier " + sys::DescribeFile(path) +
                             " : accès refusé, le fichier est en lecture seule.");
  }
  return (info.st_mode & 07777) | S_IWUSR;
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.parent_path().empty() ? "." : target.parent_path();
}

// The temporary file beside `target` that becomes it.
std::string TemporaryBeside(const std::filesystem::path& target) {
  return (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
}

// A rename is on the disk only once the folder that holds the name is: until
// then a power cut may bring the old file back, though the program has said
// the new one is in place. A file system that cannot sync a folder at all
// says so with EINVAL: there the file, synced itself, is as safe as that
// file system makes anything.
void SyncFolderOf(const std::filesystem::path& path, const std::filesystem::path& target) {
  const std::filesystem::path folder = FolderOf(target);
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0 && (::fsync(fd.get()) == 0 || errno == EINVAL)) return;
  const int error = errno;
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  const std::string named = absolute.string();
  sys::ThrowFromErrno<sys::FileError>(named,
                                      "de mettre sur le disque le dossier " + named +
                                          ", où le fichier « " + path.filename().string() +
                                          " » vient d'être remplacé",
                                      error);
}

}  // namespace

std::vector<std::string> ReadFirstLines(const std::filesystem::path& path, int count) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(path, "de lire", errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) ThrowErrno(path, "de lire", EISDIR);

  std::vector<std::string> lines(1);
  char chunk[512];
  bool atEnd = false;
  while (static_cast<int>(lines.size()) <= count && !atEnd) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(path, "de lire", errno);
    atEnd = n == 0;
    for (ssize_t i = 0; i < n && static_cast<int>(lines.size()) <= count; ++i) {
      if (chunk[i] == '\n') {
        lines.emplace_back();
        continue;
      }
      lines.back() += chunk[i];
      if (lines.back().size() > kLongestLine) {
        throw sys::FileError(path.string(), 0,
                             "Le fichier " + sys::DescribeFile(path) +
                                 " est illisible : la ligne " + std::to_string(lines.size()) +
                                 " est trop longue pour un nombre.");
      }
    }
  }
  if (lines.back().empty()) lines.pop_back();  // nothing after the last line end
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
    lines.front().erase(0, kByteOrderMark.size());
  }
  if (static_cast<int>(lines.size()) < count) {
    throw sys::FileError(path.string(), 0,
                         "Le fichier " + sys::DescribeFile(path) +
                             " est trop court : il contient " + std::to_string(lines.size()) +
                             " ligne(s), il en faut " + std::to_string(count) + ".");
  }
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(path, "de lire", errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) ThrowErrno(path, "de lire", EISDIR);
  std::string text;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(path, "de lire", errno);
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

void ReplaceFile(const std::filesystem::path& path, std::string_view text, ReadOnly readOnly) {
  const sys::HeldStopTraps held;  // no stray temporary file left behind by Ctrl+C
  const std::filesystem::path target = FollowLinks(path);
  const mode_t mode = ReplacedMode(path, target, readOnly);
  std::string temporary = TemporaryBeside(target);
  Descriptor fd(::mkstemp(temporary.data()));
  if (fd.get() < 0) ThrowErrno(path, "d'écrire", errno, target);
  try {
    WriteAll(fd.get(), text, path, target);
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)
      ThrowErrno(path, "d'écrire", errno, target);
    if (::close(fd.release()) != 0) ThrowErrno(path, "d'écrire", errno, target);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
      ThrowErrno(path, "d'écrire", errno, target);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  SyncFolderOf(path, target);
}

void CheckReplaceable(const std::filesystem::path& path) {
  const sys::HeldStopTraps held;  // the trial file goes whatever comes
  const std::filesystem::path target = FollowLinks(path);
  ReplacedMode(path, target, ReadOnly::kRefuse);
  std::string temporary = TemporaryBeside(target);
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) ThrowErrno(path, "d'écrire", errno, target);
  ::close(fd);
  ::unlink(temporary.c_str());
}

void MakeWritable(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) ThrowErrno(path, "de modifier les droits sur", errno);
  if ((info.st_mode & S_IWUSR) != 0) return;
  if (::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) {
    ThrowErrno(path, "de modifier les droits sur", errno);
  }
}

}  // namespace sys
