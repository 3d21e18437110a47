// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/machine_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system/file_error.h"

namespace check {
namespace {

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, int error) {
  sys::ThrowFromErrno<sys::FileError>(file.string(), "de lire " + file.string(), error);
}

// The first line of a small file of the kernel's; nothing when it is not
// there.
std::optional<std::string> FirstLine(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  if (fd < 0) ThrowUnreadable(file, errno);
  char text[256];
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

std::vector<std::string> Governors(const std::vector<int>& processors,
                                   const std::filesystem::path& cpuFolder) {
  std::vector<std::string> governors;
  for (const int processor : processors) {
    const auto governor =
        FirstLine(cpuFolder / ("cpu" + std::to_string(processor)) / "cpufreq" / "scaling_governor");
    if (governor && !governor->empty() &&
        std::find(governors.begin(), governors.end(), *governor) == governors.end()) {
      governors.push_back(*governor);
    }
  }
  return governors;
}

bool Isolated(int processor, const std::filesystem::path& cpuFolder) {
  const auto list = FirstLine(cpuFolder / "isolated");
  const auto processors = list ? track::ParseProcessorList(*list) : std::nullopt;
  return processors && std::ranges::find(*processors, processor) != processors->end();
}

}  // namespace

MachineFacts ReadMachineFacts(bool realtime, const std::filesystem::path& cpuFolder,
                              const std::filesystem::path& kernelFolder) {
  MachineFacts facts;
  facts.realtime = realtime;
  if (realtime) facts.breaks = track::BreaksFor(track::ReadRealtimeThrottle(kernelFolder));
  facts.processors = track::AllowedProcessors();
  facts.quietProcessor = track::QuietProcessor(facts.processors, cpuFolder);
  facts.quietIsolated = facts.quietProcessor && Isolated(*facts.quietProcessor, cpuFolder);
  facts.signalProcessor = track::SignalProcessor(cpuFolder);
  facts.governors = Governors(facts.processors, cpuFolder);
  return facts;
}

}  // namespace check
